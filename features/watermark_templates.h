// The four PostScript templates of the watermark resource, exactly as the printers expect
// them (trailing blanks included). Each defines /QRVWaterMark in userdict; a template is
// formatted once, printf-style, so every "%%%%" becomes "%%".
//
// Templates 1 and 2 use the font as it is (2 centres the text on both axes, for vertical
// fonts); 3 and 4 re-encode a standard-encoded font to ISOLatin1 with /Euro at 128.
//   1, 2: font, hexadecimal text, font size, font, red, green, blue, angle, x, y
//   3, 4: font five times, hexadecimal text, font size, red, green, blue, angle, x, y
#pragma once

namespace watermark {

// clang-format off
// Template 1.
constexpr char16_t kTemplate1[] =
    u"%%%%QRV Begin Watermark resource\r\n"
    u" userdict /QRVWaterMark { /%s findfont  dup length dict begin  {1 index /FID ne {def} {pop pop} ifelse} forall end\r\n"
    u" 20 dict begin\r\n"
    u" /Watermark <%s> def  /FontSize %d def  /Font /%s def\r\n"
    u" /WaterMarkColor {%1.2f %1.2f %1.2f setrgbcolor} bind def\r\n"
    u" /landscapeDoc QRV_LandscapeDoc def\r\n"
    u"/invLandscapeDoc false def\r\n"
    u" /Angle %.1f def\r\n"
    u"landscapeDoc { /Angle Angle 90 add def } if\r\n"
    u"invLandscapeDoc { /Angle Angle -90 add def } if\r\n"
    u"/XOffset %d def  /YOffset %d def  gsave\r\n"
    u"userdict /OrbitKWdict known\r\n"
    u"{\r\n"
    u"globaldict /AdobeInitMatrix get exec\r\n"
    u"OrbitKWdict /GetPgNum get exec OrbitKWdict /OrbitBeginPage get exec\r\n"
    u"userdict /origSizeW get 2 div XOffset add\r\n"
    u"userdict /origSizeH get 2 div YOffset add translate \r\n"
    u"}\r\n"
    u"{ \r\n"
    u"initmatrix\r\n"
    u"clippath pathbbox /MaxY exch def /MaxX exch def /MinY exch def /MinX exch def\r\n"
    u" MaxX 2 div MinX 2 div add XOffset add  MaxY 2 div MinY 2 div add YOffset add translate } ifelse \r\n"
    u"Angle rotate  Font findfont FontSize scalefont setfont WaterMarkColor\r\n"
    u" Watermark stringwidth pop 2 div neg FontSize 3 div neg moveto Watermark show\r\n"
    u" grestore  end  } bind put\r\n"
    u" %%%%QRV End Watermark resource\r\n";

// Template 2.
constexpr char16_t kTemplate2[] =
    u"%%%%QRV Begin Watermark resource\r\n"
    u"userdict /QRVWaterMark\r\n"
    u"{\r\n"
    u"/%s findfont  dup\r\n"
    u"length dict begin  {1 index /FID ne {def} {pop pop} ifelse} forall end\r\n"
    u"20 dict begin\r\n"
    u"/Watermark <%s> def\r\n"
    u"/FontSize %d def\r\n"
    u"/Font /%s def\r\n"
    u"/WaterMarkColor {%1.2f %1.2f %1.2f setrgbcolor} bind def\r\n"
    u" /landscapeDoc QRV_LandscapeDoc def\r\n"
    u"/invLandscapeDoc false def\r\n"
    u" /Angle %.1f def\r\n"
    u"landscapeDoc { /Angle Angle 90 add def } if\r\n"
    u"invLandscapeDoc { /Angle Angle -90 add def } if\r\n"
    u"/XOffset %d def\r\n"
    u"/YOffset %d def\r\n"
    u"gsave\r\n"
    u"userdict /OrbitKWdict known\r\n"
    u"{\r\n"
    u"globaldict /AdobeInitMatrix get exec\r\n"
    u"OrbitKWdict /GetPgNum get exec OrbitKWdict /OrbitBeginPage get exec\r\n"
    u"userdict /origSizeW get 2 div XOffset add\r\n"
    u"userdict /origSizeH get 2 div YOffset add translate \r\n"
    u"}\r\n"
    u"{ \r\n"
    u"initmatrix\r\n"
    u"clippath pathbbox /MaxY exch def /MaxX exch def /MinY exch def /MinX exch def\r\n"
    u" MaxX 2 div MinX 2 div add XOffset add  MaxY 2 div MinY 2 div add YOffset add translate } ifelse \r\n"
    u"Angle rotate\r\n"
    u"Font findfont FontSize scalefont setfont\r\n"
    u"WaterMarkColor\r\n"
    u"Watermark stringwidth 2 div neg exch 2 div neg\r\n"
    u"exch moveto\r\n"
    u"Watermark show\r\n"
    u"grestore\r\n"
    u"end\r\n"
    u"}\r\n"
    u"bind put\r\n"
    u"%%%%QRV End Watermark resource\r\n";

// Template 3.
constexpr char16_t kTemplate3[] =
    u"%%%%QRV Begin Watermark resource\r\n"
    u" userdict /QRVWaterMark { 20 dict begin\r\n"
    u"/%s findfont /Encoding get StandardEncoding ne\r\n"
    u"{ /Font /%s def }\r\n"
    u"{currentglobal true setglobal ISOLatin1Encoding dup length array copy /ISOLatin1EncodingCopy exch def setglobal ISOLatin1EncodingCopy 128 /Euro put\r\n"
    u"/%s findfont  dup length dict begin  {1 index /FID ne {def} {pop pop} ifelse} forall\r\n"
    u"/Encoding ISOLatin1EncodingCopy def currentdict end /%s-ISOLatin1 exch definefont pop   /Font /%s-ISOLatin1 def} ifelse\r\n"
    u"/Watermark <%s> def  /FontSize %d def \r\n"
    u"/WaterMarkColor {%f %f %f setrgbcolor} bind def\r\n"
    u" /landscapeDoc QRV_LandscapeDoc def\r\n"
    u"/invLandscapeDoc false def\r\n"
    u"/Angle %f def  \r\n"
    u"landscapeDoc { /Angle Angle 90 add def } if\r\n"
    u"invLandscapeDoc { /Angle Angle -90 add def } if\r\n"
    u"/XOffset %d def  \r\n"
    u"/YOffset %d def  \r\n"
    u"gsave\r\n"
    u"userdict /OrbitKWdict known\r\n"
    u"{\r\n"
    u"globaldict /AdobeInitMatrix get exec\r\n"
    u"OrbitKWdict /GetPgNum get exec OrbitKWdict /OrbitBeginPage get exec\r\n"
    u"userdict /origSizeW get 2 div XOffset add\r\n"
    u"userdict /origSizeH get 2 div YOffset add translate \r\n"
    u"}\r\n"
    u"{ \r\n"
    u"initmatrix\r\n"
    u"clippath pathbbox /MaxY exch def /MaxX exch def /MinY exch def /MinX exch def\r\n"
    u" MaxX 2 div MinX 2 div add XOffset add  MaxY 2 div MinY 2 div add YOffset add translate } ifelse \r\n"
    u"Angle rotate  Font findfont FontSize scalefont setfont WaterMarkColor\r\n"
    u"Watermark stringwidth pop 2 div neg FontSize 3 div neg moveto Watermark show\r\n"
    u"grestore  end  } bind put\r\n"
    u"%%%%QRV End Watermark resource\r\n";

// Template 4.
constexpr char16_t kTemplate4[] =
    u"%%%%QRV Begin Watermark resource\r\n"
    u" userdict /QRVWaterMark { 20 dict begin\r\n"
    u"/%s findfont /Encoding get StandardEncoding ne\r\n"
    u"{ /Font /%s def }\r\n"
    u"{currentglobal true setglobal ISOLatin1Encoding dup length array copy /ISOLatin1EncodingCopy exch def setglobal ISOLatin1EncodingCopy 128 /Euro put\r\n"
    u"/%s findfont  dup length dict begin  {1 index /FID ne {def} {pop pop} ifelse} forall\r\n"
    u"/Encoding ISOLatin1EncodingCopy def currentdict end /%s-ISOLatin1 exch definefont pop   /Font /%s-ISOLatin1 def} ifelse\r\n"
    u"/Watermark <%s> def  /FontSize %d def \r\n"
    u"/WaterMarkColor {%1.2f %1.2f %1.2f setrgbcolor} bind def\r\n"
    u" /landscapeDoc QRV_LandscapeDoc def\r\n"
    u"/invLandscapeDoc false def\r\n"
    u"/Angle %.1f def  \r\n"
    u"landscapeDoc { /Angle Angle 90 add def } if\r\n"
    u"invLandscapeDoc { /Angle Angle -90 add def } if\r\n"
    u"/XOffset %d def  \r\n"
    u"/YOffset %d def  \r\n"
    u"gsave\r\n"
    u"userdict /OrbitKWdict known\r\n"
    u"{\r\n"
    u"globaldict /AdobeInitMatrix get exec\r\n"
    u"OrbitKWdict /GetPgNum get exec OrbitKWdict /OrbitBeginPage get exec\r\n"
    u"userdict /origSizeW get 2 div XOffset add\r\n"
    u"userdict /origSizeH get 2 div YOffset add translate \r\n"
    u"}\r\n"
    u"{ \r\n"
    u"initmatrix\r\n"
    u"clippath pathbbox /MaxY exch def /MaxX exch def /MinY exch def /MinX exch def\r\n"
    u" MaxX 2 div MinX 2 div add XOffset add  MaxY 2 div MinY 2 div add YOffset add translate } ifelse \r\n"
    u"Angle rotate  Font findfont FontSize scalefont setfont WaterMarkColor\r\n"
    u"Watermark stringwidth pop 2 div neg FontSize 3 div neg moveto Watermark show\r\n"
    u"grestore  end  } bind put\r\n"
    u"%%%%QRV End Watermark resource\r\n";
// clang-format on

}  // namespace watermark
