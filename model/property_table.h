// Numeric names of well-known PPD keywords and option words. Code names these texts by
// identifier and a soup turns the identifier into the slot of its text
// (CBaseSoup::GetPropertySlot), so the texts are written out only here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// clang-format off
#define BIDI_PROPERTY_ROWS(X) \
  X(5000, ZQ_PROP_TRUE_TYPE_SETTING, u"*ZQ_TRUE_TYPE_SETTING") \
  X(5001, ZQ_PROP_TRUE_TYPE_DOWNLOAD, u"*ZQ_TRUE_TYPE_DOWNLOAD") \
  X(5002, ZQ_PROP_BOOKLET_MARGIN, u"*ZQBookMargin") \
  X(5003, ZQ_PROP_BOOKLET_MARGIN_FLOAT, u"*ZQBookMarginFloatPoints") \
  X(5004, ZQ_LOCAL_PROP_SCALE, u"*ZQScale") \
  X(5005, ZQ_LOCAL_PROP_SPINE_UNIT, u"*ZQSpineUnit") \
  X(5006, ZQ_LOCAL_PROP_SPINE, u"*ZQBookSpine") \
  X(5007, ZQ_PROP_WATERMARK, u"*ZQ_WATERMARK") \
  X(5008, ZQ_PROP_WATERMARKSTR, u"*ZQ_WatermarkStr") \
  X(5009, ZQ_PROP_ZQMIXEDMEDIA, u"*ZQMixedMedia") \
  X(5010, ZQ_PROP_PSOUTPUTFORMAT, u"*%OutputFormat") \
  X(5011, ZQ_PROP_SPECIALOPTION, u"*QRVSpecialOption") \
  X(5012, ZQ_PROP_PSERRORHANDLER, u"*%PSErrorHandler") \
  X(5013, ZQ_PROP_PSLANGLEVEL, u"*%OutputPSLevel") \
  X(5014, ZQ_PROP_PSSENDTTAS, u"*%TTDownloadFormat") \
  X(5015, ZQ_PROP_PSTTFONTSETTING, u"*!dmTTOption") \
  X(5016, ZQ_PROP_TWOWAYCOMM, u"*TwoWayComm") \
  X(5017, ZQ_PROP_UPDATEORBIT, u"*UpdateOrbit") \
  X(5018, ZQ_PROP_ENABLEEMAIL, u"*EnableEmail") \
  X(5019, ZQ_PROP_EMAILADDR, u"*QRVEmailAddress") \
  X(5020, ZQ_PROP_IDADDR, u"*QRVIPAddress") \
  X(5021, ZQ_PROP_UICUSTOMPRINTSIZE, u"*CustomPrintSize") \
  X(5022, ZQ_PROP_BIDI_ZQSimulation, u"*~ZQSimulation") \
  X(5023, ZQ_PROP_BIDI_ZQRGBOverride, u"*~ZQRGBOverride") \
  X(5024, ZQ_PROP_BIDI_ZQColorRendDict, u"*~ZQColorRendDict") \
  X(5025, ZQ_PROP_BIDI_ZQOutProfile, u"*~ZQOutProfile") \
  X(5026, ZQ_PROP_YES, u"Yes") \
  X(5027, ZQ_PROP_BIDI_EMAILREADY, u"*BIDI_EmailReady") \
  X(5028, ZQ_PROP_LDAP_SERVER, u"LDAP_server") \
  X(5029, ZQ_PROP_LDAP_PORT, u"LDAP_port") \
  X(5030, ZQ_PROP_LDAP_ENABLE, u"LDAP_enable") \
  X(5031, ZQ_PROP_EPS, u"EPS") \
  X(5032, ZQ_PROP_DMTT_BITMAP, u"DMTT_BITMAP") \
  X(5033, ZQ_PROP_DMTT_DOWNLOAD, u"DMTT_DOWNLOAD") \
  X(5034, ZQ_PROP_DMTT_DOWNLOAD_OUTLINE, u"DMTT_DOWNLOAD_OUTLINE") \
  X(5035, ZQ_PROP_DMTT_SUBDEV, u"DMTT_SUBDEV") \
  X(5036, ZQ_PROP_NONE, u"None") \
  X(5037, ZQ_PROP_MEMBERFLAG, u"Member") \
  X(5038, ZQ_PROP_RESUMEFLAG, u"Resume") \
  X(5039, ZQ_PROP_TIMETOPRINT, u"TimeToPrint") \
  X(5040, ZQ_PROP_ENCRYPTFLAG, u"Encrypt") \
  X(5041, ZQ_PROP_OFF, u"Off") \
  X(5042, ZQ_RIP_SADDLELEFT, u"TwoUp") \
  X(5043, ZQ_RIP_SADDLERIGHT, u"TwoUpRight") \
  X(5044, ZQ_RIP_SADDLETOP, u"TwoUpTop") \
  X(5045, ZQ_RIP_NESTEDLEFT, u"NestSaddleL") \
  X(5046, ZQ_RIP_NESTEDTOP, u"NestSaddleT") \
  X(5047, ZQ_RIP_NESTEDRIGHT, u"NestSaddleR") \
  X(5048, ZQ_RIP_PERFECTLEFT, u"Perfect") \
  X(5049, ZQ_RIP_PERFECTRIGHT, u"PerfectRight") \
  X(5050, ZQ_RIP_PERFECTTOP, u"PerfectTop") \
  X(5051, ZQ_RIP_WRAPCOVERLEFT, u"WrapCoverBookL") \
  X(5052, ZQ_RIP_WRAPCOVERRIGHT, u"WrapCoverBookR") \
  X(5053, ZQ_RIP_WRAPCOVERTOP, u"WrapCoverBookT") \
  X(5054, ZQ_RIP_SPEED, u"Speed") \
  X(5055, ZQ_RIP_DOUBLE, u"Double") \
  X(5056, ZQ_PROP_TRUE, u"True") \
  X(5057, ZQ_PROP_FALSE, u"False") \
  X(5058, ZQ_PROP_NOUNITS, u"No Units") \
  X(5059, ZQ_PROP_MMS, u"MM") \
  X(5060, ZQ_PROP_INCHES, u"Inches") \
  X(5061, ZQ_PROP_POINTS, u"Points") \
  X(5062, ZQ_PROP_DECIPOINTS, u"DeciPoints") \
  X(5063, ZQ_PROP_CENTIPOINTS, u"CentiPoints") \
  X(5064, ZQ_PROP_NO, u"No") \
  X(5065, ZQ_PROP_SECPRINTFLAG, u"SecPrint") \
  X(5066, ZQ_NUMCOPIES, u"*ZQ_NUMCOPIES") \
  X(5067, ZQ_PROP_DMORIENTATION, u"*!dmOrientation") \
  X(5068, ZQ_PROP_PORT, u"Portrait") \
  X(5069, ZQ_PROP_LAND, u"Landscape") \
  X(5070, ZQ_PROP_LANDSCAPEORIENTATION, u"*LandscapeOrientation") \
  X(5071, ZQ_PROP_PLUS90, u"Plus90") \
  X(5072, ZQ_PROP_MINUS90, u"Minus90") \
  X(5073, ZQ_PROP_QRVPROPPAGE, u"*QRVPropPage") \
  X(5074, ZQ_PROP_ZQPPPOSTSCRIPT, u"ZQPPPostscript") \
  X(5075, ZQ_PROP_ZQPPINSTALLABLEOPTIONS, u"ZQPPInstallableOptions") \
  X(5076, ZQ_PROP_ZQPPORBITPRINT, u"ZQPPOrbitPrint") \
  X(5077, ZQ_PROP_NOMIN, u"NoMin") \
  X(5078, ZQ_PROP_QRVFLAGS, u"*QRVFlags") \
  X(5079, ZQ_PROP_PPXFLAGS, u"*PPXFlags") \
  X(5080, ZQ_PROP_NOSETUPTXT, u"NoSetupTxt") \
  X(5081, ZQ_PROP_LDAPSERVER, u"*LDAP_server") \
  X(5082, ZQ_PROP_LDAPPORT, u"*LDAP_port") \
  X(5083, ZQ_PROP_LDAPENABLE, u"*LDAP_enable") \
  X(5084, ZQ_PROP_ZQUSERAUTHPWD, u"*ZQUserAuthPwd") \
  X(5085, ZQ_PROP_ZQUSERAUTHNAME, u"*ZQUserAuthName") \
  X(5086, ZQ_PROP_JPUSERAUTHWINDOWS, u"*JPUserAuthWindows") \
  X(5087, ZQ_PROP_JPUSERAUTHGUEST, u"*JPUserAuthGuest") \
  X(5088, ZQ_PROP_SPECIAL_OPN_LDAP, u"*QRVAuthenticateWithLDAP") \
  X(5089, ZQ_PROP_ZQUserAuthTag, u"*ZQUserAuthTag") \
  X(5090, ZQ_PROP_LDAPNAME, u"*ZQFor") \
  X(5091, ZQ_PROP_JPUSERAUTHSAVE, u"*JPUserAuthSave") \
  X(5092, ZQ_PROP_LDAPSAVEUNAME, u"*LDAPSaveUName") \
  X(5093, ZQ_PROP_ZQORIENTATION, u"*ZQOrientation") \
  X(5094, ZQ_PROP_ZQPPDOCSETTINGS, u"ZQPPDocSettings") \
  X(5095, ZQ_PROP_PAGESIZE, u"*PageSize") \
  X(5096, ZQ_PROP_ZQPRINTSIZE, u"*ZQPrintSize") \
  X(5097, ZQ_PROP_SAMEASPAGESIZE, u"SameAsPageSize") \
  X(5098, ZQ_PROP_LDAPYES, u"YES") \
  X(5099, ZQ_PROP_LDAPNO, u"NO") \
  X(5100, ZQ_PROP_USESPECIALALGORITHM, u"*UseSpecialAlgorithm") \
  X(5101, ZQ_PROP_TWO, u"2") \
  X(5102, ZQ_PROP_ZQCOPIERAUTHNAME, u"*ZQUserName") \
  X(5103, ZQ_PROP_ZQCOPIERAUTHPASSWD, u"*ZQUserAccessCode") \
  X(5104, ZQ_PROP_COPIERUSERAUTH, u"*CopierUserAuth") \
  X(5105, ZQ_PROP_QRVDOMAINTAG, u"*QRVDomainTag") \
  X(5106, ZQ_PROP_ZQJOBMONITOR, u"*ZQJobMonitor") \
  X(5107, ZQ_PROP_UPDATEDPROPS, u"*UpdatedProps") \
  X(5108, ZQ_PROP_ZQPSREMAILADDR, u"*email") \
  X(5109, ZQ_PROP_ZQUSEDEFAULTSETTINGS, u"*ZQUseDefaultSettings") \
  X(5110, ZQ_PROP_ZQMMINUSE, u"*ZQMMInUse") \
  X(5111, ZQ_PROP_ZQPPABOUT, u"ZQPPAbout") \
  X(5112, ZQ_PROP_VERSION, u"*ZQVersion") \
  X(5113, ZQ_PROP_ZQDRVSERVERNAME, u"*ZQDRVServerName") \
  X(5114, ZQ_PROP_ZQDRVSERVERVERSION, u"*ZQDRVServerVersion") \
  X(5115, ZQ_PROP_PRODUCTFAMILY, u"*productfamily") \
  X(5116, ZQ_PROP_OPERATINGSYSTEM, u"*operatingsystem") \
  X(5117, ZQ_PROP_PCLSUPPORT, u"*pclsupport") \
  X(5118, ZQ_PROP_POSTSCRIPTSUPPORT, u"*postscriptsupport") \
  X(5119, ZQ_PROP_HUEMASTER, u"*HueMaster") \
  X(5120, ZQ_PROP_ZQDRVDISKSPACE, u"*ZQDRVDiskSpace") \
  X(5121, ZQ_PROP_ZQDRVMEMORY, u"*ZQDRVMemory") \
  X(5122, ZQ_PROP_ZQSERVERINFO, u"*ZQServerInfo") \
  X(5123, ZQ_PROP_ZQABOUTURL, u"*ZQAboutURL") \
  X(5124, ZQ_PROP_MIRRORING, u"*%Mirroring") \
  X(5125, ZQ_PROP_NEGATIVE, u"*%Negative") \
  X(5126, ZQ_PROP_NOTAVAILABLE, u"NotAvailable") \
  X(5127, ZQ_PROP_WATERMARK_FIRSTPAGEONLY, u"*ZQ_WATERMARK_FIRSTPAGEONLY") \
  X(5128, ZQ_PROP_DYNAMICFLAG, u"Dynamic") \
  X(5129, ZQ_PROP_PSCUSTOMPAGESIZE, u"*%CustomPageSize") \
  X(5130, ZQ_PROP_QRVCUSTOMPAGESIZE, u"**CustomPageSize") \
  X(5131, ZQ_PROP_CUSTOMPAGESIZE, u"CustomPageSize") \
  X(5132, ZQ_PROP_JPNUMCOPIES, u"*num copies") \
  X(5133, ZQ_PROP_ZQUSERROTATE180, u"*ZQUserRotate180") \
  X(5134, ZQ_PROP_UTF8, u"UTF8") \
  X(5135, ZQ_PROP_BILLING_CODE, u"*ZQBillingCode") \
  X(5136, ZQ_PROP_CLIENT_JOBID, u"*ZQClientJobID") \
  X(5137, ZQ_PROP_SHOW_ZQJOBMONITOR, u"*ZQShowJobMonitor") \
  X(5138, ZQ_PROP_PRESETNAME, u"*PresetName") \
  X(5139, ZQ_PROP_PRESETMODIFYTIME, u"*PresetTimestampModified") \
  X(5140, ZQ_PROP_PRESETTYPE, u"*PresetType") \
  X(5141, ZQ_PROP_UTF8_VERSION, u"*ZQUTF8_Version") \
  X(5142, ZQ_PROP_VERSION_THREE, u"3") \
  X(5143, ZQ_PROP_VERSION_ONE, u"1") \
  X(5144, ZQ_PROP_DRV_ORIENTATION, u"*ZQDrvOrientation") \
  X(5145, ZQ_PROP_DRV_MIRROR, u"*ZQDrvMirror") \
  X(5146, ZQ_PROP_DRV_NEGATIVE, u"*ZQDrvNegative") \
  X(5147, ZQ_PROP_REMOVE_INST_OPTIONS_POPUP, u"*ZQRemoveInstOptionsPopup") \
  X(5148, ZQ_PROP_REMOVE_DRVDOCSETTINGS_TAB, u"*ZQShowDocumentSizeUI") \
  X(5149, ZQ_PROP_DEFAULT_BIDI_STATE_OFF, u"*ZQDefaultBiDiStateOff") \
  X(5150, ZQ_PROP_AESENCRYPTFLAG, u"AESEncrypt")
// clang-format on

#define BIDI_DECLARE_PROPERTY(id, name, keyword) inline constexpr int32_t name = id;
// Each row becomes a named constant of its identifier: X(5026, ZQ_PROP_YES, u"Yes") yields inline
// constexpr int32_t ZQ_PROP_YES = 5026. The macro is undefined right after, so only the list macro
// stays visible.
BIDI_PROPERTY_ROWS(BIDI_DECLARE_PROPERTY)
#undef BIDI_DECLARE_PROPERTY

inline constexpr int32_t kFirstPropertyId = 5000;
// Must equal the last row's identifier. The row array in property_table.cpp holds exactly
// kPropertyCount rows, and its static_assert requires row i to carry 5000 + i. More rows than this
// allows fail to compile as excess initializers. A value set too high leaves trailing
// value-initialized rows with id 0, which fail the assert. Identifiers must therefore stay
// consecutive.
inline constexpr int32_t kLastPropertyId = 5150;
// The range includes both ends: 5150 - 5000 + 1 = 151 rows.
inline constexpr size_t kPropertyCount = kLastPropertyId - kFirstPropertyId + 1;

// One row per list entry, built in property_table.cpp with keyword and name swapped into this
// field order.
struct PropertyRow {
  // Equals kFirstPropertyId plus the row's index, a rule checked at compile time.
  int32_t id;
  // PropertyKeyword returns this pointer, which points to a string literal with static lifetime.
  const char16_t* keyword;  // exactly as interned in a soup
  // Stringized from the identifier, e.g. u"ZQ_PROP_YES".
  const char16_t* name;     // the identifier's symbolic name
};

// Every row, in identifier order: row i is identifier 5000 + i.
std::span<const PropertyRow, kPropertyCount> PropertyRows();

// The keyword that `propertyId` stands for, or null outside 5000 to 5150.
const char16_t* PropertyKeyword(int32_t propertyId);
