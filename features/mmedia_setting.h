// The mixed-media setting: a grid of texts, one row per page range. Column 0 of a row holds
// the range ("5-10"), columns 1 and up its properties. The texts live in a soup of the
// setting's own, so a copy or a cached clone stays self-contained.
//
// Cells are addressed by keywords: "RangeNum<row>" for the range, "RangeProp<row>_<k>" for
// property k (column k + 1). Each filled cell becomes one feature block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "features/key_base_setting.h"
#include "model/str_soup.h"

class CKeyMMediaSetting : public CKeyBaseSetting {
 public:
  // A grid holds page ranges and their properties: a few hundred cells in practice. The
  // record gives 16-bit dimensions, so a damaged one could ask for gigabytes that every
  // clone copies again; larger grids are not made.
  static constexpr uint32_t kMaxGridCells = 65536;

  // An empty grid of rows x columns cells. A grid of more than kMaxGridCells cells is not
  // made (HasGrid is false).
  CKeyMMediaSetting(SoupSlotID keyId, uint32_t rows, uint32_t columns);
  // From a mixed-media record (kind 5): null for any other record or when the grid cannot
  // be allocated.
  static std::unique_ptr<CKeyMMediaSetting> Create(const uint8_t* record);
  ~CKeyMMediaSetting() override;

  std::unique_ptr<CKeySetting> Clone() const override;
  using CKeySetting::operator==;
  using CKeySetting::operator!=;
  // Same class, key id and value id; the grids are not compared.
  bool IsEqual(const CKeySetting* other) const override;
  // The grid with each text's slot in `soup` + 1 (0 for an empty cell, every cell 0 without
  // a soup); texts are interned in `soup` also during a size query. Returns the grid size.
  uint32_t GetBinary(CBaseSoup* soup, uint8_t* buffer, uint32_t size) const override;
  // Copies a grid written by GetBinary and takes its texts from `soup` into the private
  // soup; cells whose slot names no string of `soup` are cleared. Returns the grid size.
  uint32_t SetBinary(CBaseSoup* soup, const uint8_t* buffer, uint32_t size) override;
  // One pair per filled cell: "*RangeNum<r>" or "*RangeProp<r>_<k>", then the text.
  uint32_t GetText(CBaseSoup* soup, char16_t* buffer, uint32_t size) const override;
  // Sets the cell that `keyword` ("RangeNum<r>", "RangeProp<r>_<k>", any case) names.
  int SetFromText(CBaseSoup* soup, KeyOptionForest* forest, const char16_t* keyword,
                  const char16_t* value) override;
  uint32_t GetFeatureCodeW(FeatureContext* context, char16_t* buffer, uint32_t size) const override;
  uint32_t GetFeatureCodeA(FeatureContext* context, char* buffer, uint32_t size) const override;
  int CompileOptions(const uint8_t* record, OptionList* options) const override;

  // 20: empties every cell; the private soup keeps its strings.
  virtual void ClearGrid();
  // 21, 22: IsEqual.
  virtual bool operator==(const CKeyMMediaSetting* other) const;
  virtual bool operator!=(const CKeyMMediaSetting* other) const;

  bool HasGrid() const { return grid_ != nullptr; }
  uint32_t Rows() const { return rows_; }
  uint32_t Columns() const { return columns_; }
  // The text of cell (row, column), or null for an empty cell or one outside the grid.
  const char16_t* CellText(uint32_t row, uint32_t column) const;

 protected:
  CKeyMMediaSetting(const CKeyMMediaSetting& other);

 private:
  uint32_t& Cell(uint32_t row, uint32_t column) { return grid_[row * columns_ + column]; }
  uint32_t Cell(uint32_t row, uint32_t column) const { return grid_[row * columns_ + column]; }
  // "RangeNum<r>" for column 0, "RangeProp<r>_<k>" for column k + 1.
  std::u16string CellName(uint32_t row, uint32_t column) const;
  bool SetCell(uint32_t row, uint32_t column, const char16_t* value);
  template <typename Char>
  uint32_t FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const;

  CStrSoupTmplt<LessSensitive> soup_;
  std::unique_ptr<uint32_t[]> grid_;  // slot in soup_ + 1, 0 = empty; row-major
  uint32_t rows_ = 0;
  uint32_t columns_ = 0;
  uint32_t gridSize_ = 0;            // rows x columns x 4 bytes
  bool translationPending_ = false;  // cells hold slots of the caller's soup
};
