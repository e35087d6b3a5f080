// The PostScript of one print job over a PPD's compiled settings: its default settings
// with the values a user chose, written the way a print path writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CfgSettings;

namespace ppdtool {

// One chosen value. `keyword` names the feature, with or without its "*" (spaces are
// dropped, as the server drops them); `selector`, when not empty, is the keyword the
// setting is given instead, for settings whose keyword picks a part of the value (a mixed-
// media cell: "RangeNum1", "RangeProp1_0"). Texts are UTF-8.
struct EmitValue {
  std::string keyword;
  std::string selector;
  std::string value;
};

struct EmitRequest {
  std::vector<EmitValue> values;  // applied in order, each over the job's current setting
  uint32_t codePage = 1252;       // Windows code page of the output
  int32_t pages = 1;
  bool landscape = false;      // the watermark offsets turn by a quarter
  bool firstPageOnly = false;  // the watermark goes on page 1 only
};

struct EmitResult {
  std::string postScript;  // in the request's code page
  // One line per value the job could not take. A value itself is never repeated here: it
  // may be a password.
  std::vector<std::string> problems;
};

// Every job comment line and every feature block of the job's settings in key order, then
// the watermark resource, then for each page a "%%Page:" comment and the page code.
EmitResult EmitJob(CfgSettings& settings, const EmitRequest& request);

}  // namespace ppdtool
