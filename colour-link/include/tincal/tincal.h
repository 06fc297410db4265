/*
 * Tincal: converts runs of RGB or CMYK pixels into printer CMYK through ICC
 * device-link profiles (version 2 lut8 "mft1" and lut16 "mft2" A2B0 tags).
 *
 * The caller (a printer driver's renderer) owns every object here: it
 * allocates and zero-fills a DLink, loads it with kolr_CreateInstantFromDLink,
 * hands it to the transfers inside a TransferContext and releases it with
 * kolr_DLinkDestroy. The library allocates only the curve and grid tables that
 * hang off a link, and frees them when the link is released.
 *
 * Record layouts. The records keep the field order of the 32-bit driver ABI.
 * In the 32-bit build every pointer is 4 bytes and DLink is 176 bytes,
 * TransferContext 52 bytes. In the 64-bit build pointers are 8 bytes and
 * aligned to 8, so the fields from the first pointer on move:
 *   DLink (232 bytes):  flags 0, inCurveLength 4, inCurve 16, outCurveLength 48,
 *     outCurve 56, gridPoints 89, grid 96, gridStride 104, matrix 120,
 *     inSpace 192, inChannels 196, outSpace 200, outChannels 204, convert 208,
 *     cacheKey 216, cacheValue 220, cacheClass 224.
 *   TransferContext (80 bytes): the six 32-bit settings at 0..20 as in the
 *     32-bit build, toneCurve 24, link3 56, link2 64, link 72.
 * A link is used by one thread at a time: every transfer writes its cache.
 */
#ifndef TINCAL_TINCAL_H
#define TINCAL_TINCAL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__i386__)
#define KOLR_CALL __attribute__((stdcall))
#else
#define KOLR_CALL
#endif
#define KOLR_API __attribute__((visibility("default")))

/* Results of kolr_CreateInstantFromDLink. */
enum {
  KOLR_LINK_LOADED = 0,
  KOLR_LINK_GRID33 = 1, /* lut16 with 33 grid points: input curves read, grid not */
  KOLR_LINK_GRID48 = 2, /* lut16 with 48 grid points: input curves read, grid not */
  KOLR_NOT_DEVICE_LINK = 101,
  KOLR_CANNOT_OPEN = 102,
  KOLR_UNSUPPORTED = 103, /* tag type other than mft1/mft2, or a shape the transfer
                             cannot convert: not 3 or 4 inputs, not 4 outputs, not
                             17 grid points, channels that disagree with the header */
  KOLR_NO_A2B0 = 104,
  KOLR_DAMAGED = 105, /* the file ends before the header, tag table or tables */
  KOLR_NO_MEMORY = 106
};

/* DLink.flags */
enum {
  KOLR_FLAG_IN_CURVES = 1u << 0,
  KOLR_FLAG_OUT_CURVES = 1u << 1,
  KOLR_FLAG_MATRIX = 1u << 2,
  KOLR_FLAG_LUT8 = 1u << 3
};

struct DLink;

/* One grid converter: one value per input channel in, four values out; bytes
 * (0..255) for lut8 links, 16-bit values for lut16 links. */
typedef void (*KolrConvertProc)(const struct DLink* link, const uint16_t* in, uint16_t* out);

typedef struct DLink {
  uint32_t flags;
  uint16_t inCurveLength[4]; /* 0 = no curve (identity) */
  void* inCurve[4];          /* 256 bytes (lut8) or inCurveLength 16-bit entries */
  uint16_t outCurveLength[4];
  void* outCurve[4];
  uint8_t reserved0;
  uint8_t gridPoints;
  uint8_t reserved1[2];
  void* grid;             /* bytes (lut8) or 16-bit host-order values (lut16),
                             followed in the same allocation by tables the
                             library derives at load for its transfers */
  uint16_t gridStride[6]; /* [0] outputs, [k] = [k-1] * gridPoints */
  double matrix[9];       /* never read from the profile */
  uint32_t inSpace;
  uint32_t inChannels;
  uint32_t outSpace;
  uint32_t outChannels;
  KolrConvertProc convert;
  uint32_t cacheKey;   /* one-pixel cache: input bytes, little-endian */
  uint32_t cacheValue; /* the four output bytes stored for cacheKey */
  uint32_t cacheClass; /* library-internal: which settings filled the cache
                          (the 32-bit ABI's reserved tail) */
} DLink;

typedef struct TransferContext {
  uint32_t cmykPassThrough;    /* lowest byte nonzero: CMYK input skips the link */
  int32_t inkLimit3;           /* total-ink limit in percent, object type 3; 0 = none */
  int32_t inkLimit2;           /* object type 2 */
  int32_t inkLimit;            /* default object type and untagged runs */
  uint32_t halve;              /* nonzero: every output value is halved */
  uint32_t greyToBlack;        /* nonzero: neutral input prints with black only (lut8) */
  const uint8_t* toneCurve[4]; /* C, M, Y, K: 256 entries each; used when [0] is set */
  DLink* link3;                /* object type 3 */
  DLink* link2;                /* object type 2 */
  DLink* link;                 /* default link; must be set */
} TransferContext;

/* Tag byte per pixel: bits 0-3 object type, bits 6-7 == 01 direct conversion. */
enum { KOLR_TAG_TYPE_MASK = 0x0F, KOLR_TAG_MODE_MASK = 0xC0, KOLR_TAG_DIRECT = 0x40 };

/* Input mode of kolr_ColorTransferProc: untagged pixels hold X, Y, Z (byte = value x 100). */
enum { KOLR_INPUT_XYZ = 2 };

/* Loads the A2B0 tag of the device-link profile at path (ANSI file name) into a
 * zero-filled link. After 0, 1 or 2 release the link with kolr_DLinkDestroy;
 * after any other status the link is untouched and nothing is allocated
 * (a null link is refused with KOLR_CANNOT_OPEN). Loading a loaded link
 * without releasing it first loses its tables. */
KOLR_API uint16_t KOLR_CALL kolr_CreateInstantFromDLink(DLink* link, const char* path);

/* Frees the link's tables and zero-fills it. Null is accepted. Always 0. */
KOLR_API uint16_t KOLR_CALL kolr_DLinkDestroy(DLink* link);

/* Converts count pixels of src (inChannels bytes each) into dst (four bytes
 * each), last pixel first, so src and dst may be the same buffer. tags may be
 * null. Returns count; when CMYK input passes through, src is post-processed
 * in place, copied to dst, and the result is count * 4. Returns 0 and writes
 * nothing when the context has no loaded default link. The links' one-pixel
 * caches are emptied at the start of each call, since the settings may have
 * changed; within a call they serve runs of equal pixels of one object type.
 * Links of types 2 and 3 that are missing, or differ from the default link in
 * precision or input count, are replaced by the default link. */
KOLR_API int32_t KOLR_CALL kolr_ColorTransferProc(const TransferContext* context, int32_t inputMode, int32_t count,
                                                  uint8_t* src, uint8_t* dst, const uint8_t* tags);

/* Tone curves, halving and total-ink limit on count CMYK pixels in place. */
KOLR_API int32_t KOLR_CALL CMYKtoCMYK_byObject(const TransferContext* context, int32_t count, uint8_t* cmyk,
                                               const uint8_t* tags);

#ifdef __cplusplus
}
#endif

#endif
