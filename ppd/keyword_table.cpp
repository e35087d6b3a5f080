/*
 * Holds the fixed table of PPD keywords and looks keywords up in it without regard to A-Z case.
 * Each row gives a keyword, an id, and the repeat, form, option and bucket columns named by the
 * section comments. The rows are copied and sorted by folded keyword on first use, and a hash
 * index over that sorted copy, built on the first lookup, answers FindKeyword and FindStatement.
 * Rows() exposes the sorted array; every pointer handed out refers to it, so all stay valid for
 * the rest of the program.
 */
#include "ppd/keyword_table.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/ascii_fold.h"
#include "ppd/statement.h"

namespace PPDParser {

namespace {

// Rows by class; sorted once, on first use.
constexpr std::array<KeywordRow, kKeywordRows> kUnsortedRows = {{
    // repeat 0, form 2, no option, no group
    {u"*ColorDevice", 26, 0, 2, 0, 0},
    {u"*DefaultColorSpace", 27, 0, 2, 0, 0},
    {u"*Extensions", 28, 0, 2, 0, 0},
    {u"*FaxSupport", 29, 0, 2, 0, 0},
    {u"*FileSystem", 30, 0, 2, 0, 0},
    {u"*TTRasterizer", 34, 0, 2, 0, 0},
    {u"*1284Modes", 36, 0, 2, 0, 0},
    {u"*DefaultExitJamRecovery", 49, 0, 2, 0, 0},
    {u"*PrintPSErrors", 55, 0, 2, 0, 0},
    {u"*Protocols", 57, 0, 2, 0, 0},
    {u"*Emulators", 58, 0, 2, 0, 0},
    {u"*StartEmulator_emulatorOption", 59, 0, 2, 0, 0},
    {u"*StopEmulator_emulatorOption", 60, 0, 2, 0, 0},
    {u"*JCLOpenUI", 64, 0, 2, 0, 0},
    {u"*JCLCloseUI", 65, 0, 2, 0, 0},
    {u"*DefaultJCLFrameBufferSize", 67, 0, 2, 0, 0},
    {u"*DefaultJCLResolution", 70, 0, 2, 0, 0},
    {u"*DefaultSmoothing", 77, 0, 2, 0, 0},
    {u"*DefaultBitsPerPixel", 80, 0, 2, 0, 0},
    {u"*AccurateScreensSupport", 82, 0, 2, 0, 0},
    {u"*ContoneOnly", 83, 0, 2, 0, 0},
    {u"*DefaultHalftoneType", 84, 0, 2, 0, 0},
    {u"*DefaultScreenProc", 87, 0, 2, 0, 0},
    {u"*DefaultTransfer", 92, 0, 2, 0, 0},
    {u"*DefaultBlackSubstitution", 94, 0, 2, 0, 0},
    {u"*DefaultColorModel", 97, 0, 2, 0, 0},
    {u"*RenderingIntent", 100, 0, 2, 0, 0},
    {u"*PageDeviceName", 101, 0, 2, 0, 0},
    {u"*HalftoneName", 102, 0, 2, 0, 0},
    {u"*DefaultManualFeed", 107, 0, 2, 0, 0},
    {u"*DefaultMediaColor", 118, 0, 2, 0, 0},
    {u"*DefaultMediaWeight", 121, 0, 2, 0, 0},
    {u"*LandscapeOrientation", 129, 0, 2, 0, 0},
    {u"*HWMargins", 139, 0, 2, 0, 0},
    {u"*DefaultOutputOrder", 146, 0, 2, 0, 0},
    {u"*DefaultTraySwitch", 150, 0, 2, 0, 0},
    {u"*DefaultSignature", 153, 0, 2, 0, 0},
    {u"*DefaultOutputMode", 159, 0, 2, 0, 0},
    {u"*DefaultFoldType", 165, 0, 2, 0, 0},
    {u"*DefaultFoldWhen", 168, 0, 2, 0, 0},
    {u"*DefaultSorter", 171, 0, 2, 0, 0},
    {u"*DefaultStapleLocation", 174, 0, 2, 0, 0},
    {u"*DefaultStapleX", 177, 0, 2, 0, 0},
    {u"*DefaultStapleY", 180, 0, 2, 0, 0},
    {u"*DefaultStapleWhen", 183, 0, 2, 0, 0},
    {u"*DefaultStapleOrientation", 186, 0, 2, 0, 0},
    {u"*DefaultBindEdge", 189, 0, 2, 0, 0},
    {u"*DefaultBindType", 192, 0, 2, 0, 0},
    {u"*DefaultBindColor", 195, 0, 2, 0, 0},
    {u"*DefaultBindWhen", 198, 0, 2, 0, 0},
    {u"*DefaultBooklet", 201, 0, 2, 0, 0},
    {u"*DefaultSlipsheet", 204, 0, 2, 0, 0},
    {u"*DefaultInsertSheet", 207, 0, 2, 0, 0},
    {u"*DefaultJog", 210, 0, 2, 0, 0},
    {u"*DefaultMirrorPrint", 213, 0, 2, 0, 0},
    {u"*DefaultNegativePrint", 216, 0, 2, 0, 0},
    {u"*DefaultAdvanceMedia", 219, 0, 2, 0, 0},
    {u"*DefaultCutMedia", 222, 0, 2, 0, 0},
    {u"*FDirSize", 225, 0, 2, 0, 0},
    {u"*DefaultFont", 228, 0, 2, 0, 0},
    {u"*DefaultColorSep", 235, 0, 2, 0, 0},
    {u"*InkName", 241, 0, 2, 0, 0},
    {u"*DefaultSeparations", 243, 0, 2, 0, 0},
    // repeat 0, form 2, option
    {u"*RequiresPageRegion", 128, 0, 2, 1, 0},
    {u"*ParamCustomPageSize", 131, 0, 2, 1, 0},
    {u"*CenterRegistered", 136, 0, 2, 1, 0},
    {u"*PageStackOrder", 148, 0, 2, 1, 0},
    {u"*ReferencePunch", 224, 0, 2, 1, 0},
    {u"*FCacheSize", 226, 0, 2, 1, 0},
    {u"*Font", 227, 0, 2, 1, 0},
    // repeat 0, form 3, no option
    {u"*?FileSystem", 31, 0, 3, 0, 0},
    {u"*LanguageLevel", 32, 0, 3, 0, 0},
    {u"*Throughput", 33, 0, 3, 0, 0},
    {u"*?TTRasterizer", 35, 0, 3, 0, 0},
    {u"*1284DeviceID", 37, 0, 3, 0, 0},
    {u"*PatchFile", 38, 0, 3, 0, 0},
    {u"*?PatchFile", 39, 0, 3, 0, 0},
    {u"*FreeVM", 41, 0, 3, 0, 0},
    {u"*Reset", 46, 0, 3, 0, 0},
    {u"*Password", 47, 0, 3, 0, 0},
    {u"*?ExitJamRecovery", 50, 0, 3, 0, 0},
    {u"*ExitServer", 51, 0, 3, 0, 0},
    {u"*SuggestedJobTimeout", 52, 0, 3, 0, 0},
    {u"*SuggestedManualFeedTimeout", 53, 0, 3, 0, 0},
    {u"*SuggestedWaitTimeout", 54, 0, 3, 0, 0},
    {u"*DeviceAdjustMatrix", 56, 0, 3, 0, 0},
    {u"*JCLBegin", 61, 0, 3, 0, 0},
    {u"*JCLToPSInterpreter", 62, 0, 3, 0, 0},
    {u"*JCLEnd", 63, 0, 3, 0, 0},
    {u"*?JCLFrameBufferSize", 68, 0, 3, 0, 0},
    {u"*JCLResolution", 69, 0, 3, 0, 0},
    {u"*?JCLResolution", 71, 0, 3, 0, 0},
    {u"*?Smoothing", 78, 0, 3, 0, 0},
    {u"*?BitsPerPixel", 81, 0, 3, 0, 0},
    {u"*ScreenAngle", 85, 0, 3, 0, 0},
    {u"*ScreenFreq", 86, 0, 3, 0, 0},
    {u"*?BlackSubstitution", 95, 0, 3, 0, 0},
    {u"*?ColorModel", 98, 0, 3, 0, 0},
    {u"*?ManualFeed", 108, 0, 3, 0, 0},
    {u"*?PageSize", 111, 0, 3, 0, 0},
    {u"*?MediaColor", 119, 0, 3, 0, 0},
    {u"*?MediaWeight", 122, 0, 3, 0, 0},
    {u"*?ImageableArea", 125, 0, 3, 0, 0},
    {u"*MaxMediaWidth", 132, 0, 3, 0, 0},
    {u"*MaxMediaHeight", 133, 0, 3, 0, 0},
    {u"*?CurrentMediaWidth", 134, 0, 3, 0, 0},
    {u"*?CurrentMediaHeight", 135, 0, 3, 0, 0},
    {u"*?OutputOrder", 147, 0, 3, 0, 0},
    {u"*?TraySwitch", 151, 0, 3, 0, 0},
    {u"*?Signature", 154, 0, 3, 0, 0},
    {u"*?OutputMode", 160, 0, 3, 0, 0},
    {u"*?FoldType", 166, 0, 3, 0, 0},
    {u"*?FoldWhen", 169, 0, 3, 0, 0},
    {u"*?Sorter", 172, 0, 3, 0, 0},
    {u"*?StapleLocation", 175, 0, 3, 0, 0},
    {u"*?StapleX", 178, 0, 3, 0, 0},
    {u"*?StapleY", 181, 0, 3, 0, 0},
    {u"*?StapleWhen", 184, 0, 3, 0, 0},
    {u"*?StapleOrientation", 187, 0, 3, 0, 0},
    {u"*?BindEdge", 190, 0, 3, 0, 0},
    {u"*?BindType", 193, 0, 3, 0, 0},
    {u"*?BindColor", 196, 0, 3, 0, 0},
    {u"*?BindWhen", 199, 0, 3, 0, 0},
    {u"*?Booklet", 202, 0, 3, 0, 0},
    {u"*?Slipsheet", 205, 0, 3, 0, 0},
    {u"*?InsertSheet", 208, 0, 3, 0, 0},
    {u"*?Jog", 211, 0, 3, 0, 0},
    {u"*?MirrorPrint", 214, 0, 3, 0, 0},
    {u"*?NegativePrint", 217, 0, 3, 0, 0},
    {u"*?AdvanceMedia", 220, 0, 3, 0, 0},
    {u"*?CutMedia", 223, 0, 3, 0, 0},
    {u"*?FontList", 229, 0, 3, 0, 0},
    {u"*?FontQuery", 230, 0, 3, 0, 0},
    {u"*PrinterError", 231, 0, 3, 0, 0},
    {u"*Status", 232, 0, 3, 0, 0},
    {u"*Source", 233, 0, 3, 0, 0},
    {u"*Message", 234, 0, 3, 0, 0},
    {u"*?Separations", 244, 0, 3, 0, 0},
    // repeat 0, form 5, option
    {u"*JobPatchFile", 40, 0, 5, 1, 0},
    {u"*VMOption", 42, 0, 5, 1, 0},
    {u"*ExitJamRecovery", 48, 0, 5, 1, 0},
    {u"*JCLFrameBufferSize", 66, 0, 5, 1, 0},
    {u"*SetResolution", 74, 0, 5, 1, 0},
    {u"*Smoothing", 76, 0, 5, 1, 0},
    {u"*BitsPerPixel", 79, 0, 5, 1, 0},
    {u"*ResScreenFreq", 88, 0, 5, 1, 0},
    {u"*ResScreenAngle", 89, 0, 5, 1, 0},
    {u"*ScreenProc", 90, 0, 5, 1, 0},
    {u"*Transfer", 91, 0, 5, 1, 0},
    {u"*BlackSubstitution", 93, 0, 5, 1, 0},
    {u"*ColorModel", 96, 0, 5, 1, 0},
    {u"*ColorRenderDict", 99, 0, 5, 1, 0},
    {u"*ManualFeed", 106, 0, 5, 1, 0},
    {u"*MediaColor", 117, 0, 5, 1, 0},
    {u"*MediaWeight", 120, 0, 5, 1, 0},
    {u"*CustomPageSize", 130, 0, 5, 1, 0},
    {u"*OutputOrder", 145, 0, 5, 1, 0},
    {u"*TraySwitch", 149, 0, 5, 1, 0},
    {u"*Signature", 152, 0, 5, 1, 0},
    {u"*OutputMode", 158, 0, 5, 1, 0},
    {u"*FoldType", 164, 0, 5, 1, 0},
    {u"*FoldWhen", 167, 0, 5, 1, 0},
    {u"*Sorter", 170, 0, 5, 1, 0},
    {u"*StapleLocation", 173, 0, 5, 1, 0},
    {u"*StapleX", 176, 0, 5, 1, 0},
    {u"*StapleY", 179, 0, 5, 1, 0},
    {u"*StapleWhen", 182, 0, 5, 1, 0},
    {u"*StapleOrientation", 185, 0, 5, 1, 0},
    {u"*BindEdge", 188, 0, 5, 1, 0},
    {u"*BindType", 191, 0, 5, 1, 0},
    {u"*BindColor", 194, 0, 5, 1, 0},
    {u"*BindWhen", 197, 0, 5, 1, 0},
    {u"*Booklet", 200, 0, 5, 1, 0},
    {u"*Slipsheet", 203, 0, 5, 1, 0},
    {u"*InsertSheet", 206, 0, 5, 1, 0},
    {u"*Jog", 209, 0, 5, 1, 0},
    {u"*MirrorPrint", 212, 0, 5, 1, 0},
    {u"*NegativePrint", 215, 0, 5, 1, 0},
    {u"*AdvanceMedia", 218, 0, 5, 1, 0},
    {u"*CutMedia", 221, 0, 5, 1, 0},
    {u"*ColorSepScreenFreq", 236, 0, 5, 1, 0},
    {u"*ColorSepScreenAngle", 237, 0, 5, 1, 0},
    {u"*ColorSepScreenProc", 238, 0, 5, 1, 0},
    {u"*ColorSepTransfer", 239, 0, 5, 1, 0},
    {u"*CustomCMYK", 240, 0, 5, 1, 0},
    {u"*Separations", 242, 0, 5, 1, 0},
    // repeat 1
    {u"*End", 14, 1, 1, 0, 0},
    {u"*CloseUI", 3, 1, 2, 0, 0},
    {u"*OpenGroup", 4, 1, 2, 0, 0},
    {u"*CloseGroup", 5, 1, 2, 0, 0},
    {u"*OpenSubGroup", 6, 1, 2, 0, 0},
    {u"*CloseSubGroup", 7, 1, 2, 0, 0},
    {u"*OrderDependency", 8, 1, 2, 0, 0},
    {u"*NonUIOrderDependency", 9, 1, 2, 0, 0},
    {u"*QueryOrderDependency", 10, 1, 2, 0, 0},
    {u"*UIConstraints", 11, 1, 2, 0, 0},
    {u"*NonUIConstraints", 12, 1, 2, 0, 0},
    {u"*SymbolEnd", 247, 1, 2, 0, 0},
    {u"*SymbolLength", 245, 1, 2, 1, 0},
    {u"*JobNote", 261, 1, 2, 1, 0},
    {u"*StringSoup", 266, 1, 2, 1, 0},
    {u"*MixedMedia", 267, 1, 2, 1, 0},
    {u"*Include", 13, 1, 3, 0, 0},
    {u"*SymbolValue", 246, 1, 5, 1, 0},
    {u"*QRVKey", 248, 1, 6, 0, 0},
    {u"*QRVKeyAttribute", 249, 1, 6, 0, 0},
    {u"*QRVValue", 250, 1, 6, 0, 0},
    {u"*QRVLocal", 251, 1, 6, 0, 0},
    {u"*QRVEScope", 252, 1, 6, 0, 0},
    {u"*ZQShortcut", 257, 1, 6, 0, 0},
    {u"*Range", 258, 1, 7, 1, 0},
    {u"*UnitRange", 259, 1, 7, 1, 0},
    {u"*FloatRange", 260, 1, 7, 1, 0},
    // repeat 2
    {u"*LanguageEncoding", 17, 2, 2, 0, 0},
    {u"*LanguageVersion", 18, 2, 2, 0, 0},
    {u"*DefaultPageSize", 110, 2, 2, 0, 0},
    {u"*DefaultPageRegion", 113, 2, 2, 0, 0},
    {u"*DefaultImageableArea", 124, 2, 2, 0, 0},
    {u"*DefaultPaperDimension", 127, 2, 2, 0, 0},
    {u"*PPD-Adobe", 1, 2, 3, 0, 0},
    {u"*FileVersion", 15, 2, 3, 0, 0},
    {u"*FormatVersion", 16, 2, 3, 0, 0},
    {u"*Manufacturer", 19, 2, 3, 0, 0},
    {u"*ModelName", 20, 2, 3, 0, 0},
    {u"*NickName", 21, 2, 3, 0, 0},
    {u"*PCFileName", 22, 2, 3, 0, 0},
    {u"*Product", 23, 2, 3, 0, 0},
    {u"*PSVersion", 24, 2, 3, 0, 0},
    {u"*ShortNickName", 25, 2, 3, 0, 0},
    {u"*PageSize", 109, 2, 5, 1, 0},
    {u"*PageRegion", 112, 2, 5, 1, 0},
    {u"*ImageableArea", 123, 2, 5, 1, 0},
    {u"*PaperDimension", 126, 2, 5, 1, 0},
    // installable options (bucket 2)
    {u"*DefaultInstalledMemory", 44, 0, 2, 0, 2},
    {u"*?InstalledMemory", 45, 0, 3, 0, 2},
    {u"*InstalledMemory", 43, 0, 5, 1, 2},
    // user-interface features (bucket 5)
    {u"*DefaultResolution", 72, 0, 2, 0, 5},
    {u"*DefaultInputSlot", 104, 0, 2, 0, 5},
    {u"*DefaultMediaType", 115, 0, 2, 0, 5},
    {u"*DefaultLeadingEdge", 138, 0, 2, 0, 5},
    {u"*DefaultUseHWMargins", 141, 0, 2, 0, 5},
    {u"*DefaultOutputBin", 143, 0, 2, 0, 5},
    {u"*DefaultDuplex", 156, 0, 2, 0, 5},
    {u"*DefaultCollate", 162, 0, 2, 0, 5},
    {u"*?Resolution", 75, 0, 3, 0, 5},
    {u"*?InputSlot", 105, 0, 3, 0, 5},
    {u"*?MediaType", 116, 0, 3, 0, 5},
    {u"*?OutputBin", 144, 0, 3, 0, 5},
    {u"*?Duplex", 157, 0, 3, 0, 5},
    {u"*?Collate", 163, 0, 3, 0, 5},
    {u"*Resolution", 73, 0, 5, 1, 5},
    {u"*InputSlot", 103, 0, 5, 1, 5},
    {u"*MediaType", 114, 0, 5, 1, 5},
    {u"*LeadingEdge", 137, 0, 5, 1, 5},
    {u"*UseHWMargins", 140, 0, 5, 1, 5},
    {u"*OutputBin", 142, 0, 5, 1, 5},
    {u"*Duplex", 155, 0, 5, 1, 5},
    {u"*Collate", 161, 0, 5, 1, 5},
    {u"*OpenUI", 2, 1, 2, 1, 5},
    // private settings (buckets 6 and 7)
    {u"*QRVJobNote", 261, 1, 2, 1, 6},
    {u"*QRVRange", 258, 1, 7, 1, 6},
    {u"*QRVUnitRange", 259, 1, 7, 1, 6},
    {u"*QRVFloatRange", 260, 1, 7, 1, 6},
    {u"*QRVFlags", 253, 1, 6, 0, 7},
    {u"*QRVGroup", 254, 1, 6, 0, 7},
}};

// Sorted on first use; function-local statics are initialised once, thread-safely.
const std::array<KeywordRow, kKeywordRows>& SortedRows() {
  // The lambda runs once, on the first call. The constexpr rows stay in their written order,
  // grouped by class, and only this copy is sorted.
  static const std::array<KeywordRow, kKeywordRows> rows = [] {
    std::array<KeywordRow, kKeywordRows> sorted = kUnsortedRows;
    std::sort(sorted.begin(), sorted.end(), [](const KeywordRow& a, const KeywordRow& b) {
      // The order is that of CompareFoldingAtoZ, which folds A-Z as the index does when it
      // matches; Rows() hands out this order.
      return CompareFoldingAtoZ(a.keyword, b.keyword) < 0;
    });
    return sorted;
  }();
  // The array is a function-local static, so this reference and every row pointer taken from it,
  // including those in the index's slots, outlive any caller.
  return rows;
}

// Keywords differ mostly in their length and at their two ends: hashing those (A-Z folded)
// spreads the rows as well as hashing every character, at the same cost for any length.
// The length and the low bytes of the six end characters are packed into one word, which
// one multiplication mixes: a chain of six multiplications was a noticeable part of a parse.
uint32_t KeywordHash(std::u16string_view keyword) {
  const size_t size = keyword.size();
  // Up to three characters come from each end. A keyword of six or more characters contributes its
  // first and last three, and a shorter one lets the ends overlap.
  const size_t ends = std::min<size_t>(size, 3);
  // The length goes in first, as its low byte only, so keywords with the same end characters but
  // different lengths hash apart.
  uint64_t packed = size & 0xFF;
  // Each character is folded, so spellings that differ only in case hash alike, as Find needs.
  // Only the low byte of each character is kept; characters differing only above that byte
  // collide, and the full comparison in Find tells them apart.
  const auto pack = [&packed](char16_t c) { packed = (packed << 8) | (FoldAtoZ(c) & 0xFF); };
  for (size_t i = 0; i < ends; ++i) pack(keyword[i]);
  // Worked through for "*Jog" (size 4, ends 3): the length 4 goes in, then '*', 'J', 'o' from the
  // front, then 'J', 'o', 'g' from the back, each folded. At most seven bytes, or 56 bits, are
  // packed, so nothing is shifted out of the 64-bit word.
  for (size_t i = size - ends; i < size; ++i) pack(keyword[i]);
  // The product wraps modulo 2^64 and its upper 32 bits are kept. The high bits of a product
  // depend on every bit of the packed word, while its low bits depend only on the low ones;
  // callers mask the result down to a slot.
  return static_cast<uint32_t>((packed * 0x9E3779B97F4A7C15u) >> 32);
}

// Every statement looks its keyword up, so the rows are also reached through an
// open-addressed hash table: one hash and mostly one comparison, where a binary search
// would compare nine times.
class KeywordIndex {
 public:
  explicit KeywordIndex(const std::array<KeywordRow, kKeywordRows>& rows) {
    // A null pointer marks a free slot, both for insertion here and as the end of a probe in Find.
    slots_.fill(nullptr);
    for (const KeywordRow& row : rows) {
      // maxLength_ lets Find refuse any longer text without hashing it, since no row could match
      // it.
      maxLength_ = std::max(maxLength_, row.keyword.size());
      size_t at = KeywordHash(row.keyword) & kMask;
      while (slots_[at]) at = (at + 1) & kMask;
      // Rows are placed in sorted order, so of two rows with the same home slot, the one earlier
      // in sort order sits nearer it and is compared first.
      slots_[at] = &row;
    }
  }

  const KeywordRow* Find(std::u16string_view keyword) const {
    if (keyword.size() > maxLength_) return nullptr;
    // The probe runs from the home slot to the first free one. Rows are never removed, so a free
    // slot ends the search and no deleted markers are needed; an unknown keyword costs one hash
    // and the comparisons of its probe run.
    for (size_t at = KeywordHash(keyword) & kMask; slots_[at]; at = (at + 1) & kMask) {
      if (EqualFoldingAtoZ(slots_[at]->keyword, keyword)) return slots_[at];
    }
    return nullptr;
  }

 private:
  // kSlots must stay a power of two for kMask to act as the modulo.
  static constexpr size_t kSlots = 1024;  // a power of two, a quarter full
  static constexpr size_t kMask = kSlots - 1;
  // At least twice the rows keeps probe runs short and guarantees the free slot both loops rely
  // on.
  static_assert(kSlots >= 2 * kKeywordRows);

  static bool EqualFoldingAtoZ(std::u16string_view a, std::u16string_view b) {
    // Different lengths never match, so they are rejected before any character is looked at.
    if (a.size() != b.size()) return false;
    if (TextsEqual(a, b)) return true;  // most keywords are spelt as the table spells them
    for (size_t i = 0; i < a.size(); ++i) {
      // Each character is compared after FoldAtoZ, so text that differs from a row only in letter
      // case still matches.
      if (FoldAtoZ(a[i]) != FoldAtoZ(b[i])) return false;
    }
    return true;
  }

  // These are pointers into the sorted static array, null where a slot is free.
  std::array<const KeywordRow*, kSlots> slots_;
  size_t maxLength_ = 0;
};

const KeywordIndex& Index() {
  // The index is built once, on the first lookup, after SortedRows, whose array it points into.
  static const KeywordIndex index(SortedRows());
  return index;
}

}  // namespace

const KeywordRow* CPPDStmtInfo::FindKeyword(std::u16string_view keyword) const {
  // Returns null for a keyword not in the table; the letter case of the text does not matter.
  return Index().Find(keyword);
}

const KeywordRow* CPPDStmtInfo::FindStatement(const CPPDStmt& statement) const {
  // The raw keyword is looked up with its prefix included. So "*DefaultPageSize" finds its own row
  // (id 110) and "*?PageSize" its own (id 111), not the row of "*PageSize".
  return FindKeyword(statement.rawKeyword);
}

// Returns the kKeywordRows rows in sorted order, not in the order they are written above.
const KeywordRow* CPPDStmtInfo::Rows() { return SortedRows().data(); }

}  // namespace PPDParser
