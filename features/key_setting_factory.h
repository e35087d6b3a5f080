// Makes the feature setting of a compiled setting record. A few keys have classes of their
// own (custom print size, the HueMaster values, scale, copies, watermark, user
// authentication); every other record is made by its kind. The caller owns the result.
#pragma once

#include <cstdint>
#include <memory>

class CBaseSoup;
class CKeySetting;

// Null for no soup or record, for a record whose kind does not fit the class of its key,
// and for kinds without a class (6, any other or negative). `record` must hold its first 4
// bytes and the number of bytes its size field states.
std::unique_ptr<CKeySetting> CreateKeySetting(CBaseSoup* soup, const uint8_t* record);
