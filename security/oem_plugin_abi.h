/* The contract between this system and an OEM plug-in.
 *
 * A plug-in is a shared library (named by the BIDI_OEM_PLUGIN setting) that exports the
 * entry points below with C linkage, under exactly these names. Each one is optional.
 * Only GetEncryptionData is ever called; the other three names are reserved for the
 * plug-in's other duties and their signatures are the plug-in's own business. Without
 * GetEncryptionData the plug-in supplies no key material and nothing is enciphered.
 *
 * GetEncryptionData supplies named key material as hexadecimal text. The system calls it
 * twice:
 *
 *   1. names == NULL, values == NULL: the plug-in stores in *count the number of entries
 *      and in *maxValueLength the length, in UTF-16 code units without terminator, of its
 *      longest value, and returns nonzero.
 *   2. With buffers sized from those two numbers (the system passes them back unchanged in
 *      *count and *maxValueLength):
 *        names  = *count slots of OEM_NAME_SLOT_CHARS code units each;
 *                 entry i's name starts at names + i * OEM_NAME_SLOT_CHARS;
 *        values = *count slots of (*maxValueLength + 1) code units each;
 *                 entry i's value starts at values + i * (*maxValueLength + 1).
 *      The plug-in writes each name and value NUL-terminated into its slot, never past it,
 *      may lower *count to the number of entries it wrote, and returns nonzero. If its data
 *      no longer fits the buffers it returns 0.
 *
 * Text is UTF-16 in native byte order. Names are compared case-insensitively (ASCII); when
 * several entries share a name, the last one counts. Values are hexadecimal digits, two per
 * byte, high nibble first. The names used are:
 *   "Algo_1"        at least 8 bytes: a DES key (electronic code book);
 *   "Algo_2"        at least 32 bytes: an AES-256 key (cipher block chaining);
 *   "Algo_2_Extra"  at least 16 bytes: the AES initialisation vector.
 */
#ifndef BIDI_SECURITY_OEM_PLUGIN_ABI_H
#define BIDI_SECURITY_OEM_PLUGIN_ABI_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#define OEM_ENTRY_GET_PRINTER_BITMAP_INFO "OEMGetPrinterBitmapInfo"
#define OEM_ENTRY_GET_BUFFER_EX "GetBufferEx"
#define OEM_ENTRY_GET_BUFFER "GetBuffer"
#define OEM_ENTRY_GET_ENCRYPTION_DATA "GetEncryptionData"

/* Code units of one name slot, terminator included (names of up to 128 units). */
#define OEM_NAME_SLOT_CHARS 129

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*OEMGetEncryptionDataFn)(char16_t* names, char16_t* values, uint32_t* count,
                                          uint32_t* maxValueLength);

#ifdef __cplusplus
}
#endif

#endif /* BIDI_SECURITY_OEM_PLUGIN_ABI_H */
