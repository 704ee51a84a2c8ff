/* Rirozere: the wiping library (libVudevare64.so). Plain C interface; strings are UTF-16
 * (char16_t), zero-terminated. Every call works synchronously on the caller's thread; one job per
 * process at a time. Nothing throws across this interface. */
#ifndef VELLUMTREX_RIROZERE_H
#define VELLUMTREX_RIROZERE_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(VX_BUILDING_RIROZERE)
#define RIROZERE_API __attribute__((visibility("default")))
#else
#define RIROZERE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Progress of a job: Name (a caption or a path, valid only during the call), Total and Done
 * (bytes in the overwrite jobs, counts or 0 in the others), Percent 0..100, and the caller's two
 * values given to fnShredder. */
typedef void (*TShredProgressCallback)(const char16_t* Name, uint64_t Total, uint64_t Done,
                                       uint32_t Percent, intptr_t Ctx1, intptr_t Ctx2);

/* A failure (Kind 1) or a notice / verify mismatch (Kind 0) with a result code (or 0). */
typedef void (*TShredErrorCallback)(const char16_t* Text, int32_t Kind, int32_t Code,
                                    intptr_t Ctx1, intptr_t Ctx2);

/* Method codes (TShredMethod). */
enum {
    SHRED_METHOD_DEFAULT = 0,         /* 0x00, 0xFF, random; also every unknown code */
    SHRED_METHOD_RANDOM = 1,          /* one random pass */
    SHRED_METHOD_GUTMANN = 2,         /* 35 passes */
    SHRED_METHOD_DELETED_NAMES = 3,   /* selects the deleted-name wipe */
    SHRED_METHOD_DOD = 100,           /* 7 passes */
    SHRED_METHOD_VSITR = 101,         /* 7 passes, 0xAA last */
    SHRED_METHOD_FAST_RANDOM = 102,   /* one random pass; fast mode of the free-space wipe */
    SHRED_METHOD_BSI = 103,           /* AES stream, 0xFF */
    SHRED_METHOD_BSI_VERIFY = 104,    /* AES stream read back, 0xFF sampled */
    SHRED_METHOD_CRYPTO_RANDOM = 205, /* fresh cryptographic random data */
    SHRED_METHOD_CRYPTO_RANDOM_FF = 206, /* cryptographic random, then 0xFF */
    SHRED_METHOD_VOLUME_BASE = 800    /* 800 + n: wipe the whole volume with method n */
};

/* Result codes (TShredResult) returned by fnShredder; some only reach the error callback. */
enum {
    SHRED_OK = 0,
    SHRED_FAILED = -1,             /* the target could not be processed */
    SHRED_NOT_ADMIN = -2,          /* whole-volume wipe: caller is not an administrator */
    SHRED_NO_LOCAL_VOLUME = 10,    /* free-space wipe: not a path on a local volume */
    SHRED_QUOTA = 20,              /* free-space wipe: a quota limits the caller */
    SHRED_RESERVED_FOR_ADMIN = 21, /* error callback: free-space wipe of an ordinary user: the blocks
                                      the file system keeps for the administrator stayed unwritten */
    SHRED_PATH_MISSING = 100,      /* cluster-tip wipe of a path that does not exist */
    SHRED_WRITE_FAILED = 200,      /* internal: a write or seek failed */
    SHRED_STREAM_OPEN = 210,       /* internal: a stream cannot be opened or sized */
    SHRED_VOLUME_WRITE = 220,      /* whole-volume wipe: a write failed (internal in the file shred) */
    SHRED_NO_BUFFERS = 230,        /* the pattern buffers could not be allocated */
    SHRED_DELETE_FAILED = 240,     /* error callback: the file could not be deleted */
    SHRED_VERIFY_MISMATCH = 250,   /* error callback: a verify pass found a mismatch */
    SHRED_CLUSTER_UNKNOWN = 300,   /* cluster-tip wipe: allocation unit unknown */
    SHRED_FILE_PROTECTED = 400,    /* error callback: a file below a cluster-tip folder failed */
    SHRED_CLUSTER_ZERO = 500,      /* cluster-tip wipe: allocation unit is zero */
    SHRED_STOPPED = 600,           /* stopped through fnShredderStop */
    SHRED_FAT_INCONSISTENT = 704,  /* FAT deleted-name wipe: the FAT points outside the volume; nothing written */
    SHRED_FAT_NOT_WRITTEN = 705    /* FAT deleted-name wipe: cleared names not written back */
};

/* Runs one job: shred the file Path (default), or with FreeSpace != 0 wipe the free space of
 * Path's drive, with ClusterTips != 0 the cluster tips below Path, with Method 3 the deleted
 * names of Path's drive, with Method >= 800 the whole volume of Path's drive (method
 * Method - 800). Paths are native paths (at most 4095 characters). Ctx1 and Ctx2 come back
 * unchanged in every callback call. */
RIROZERE_API int32_t fnShredder(const char16_t* Path, int32_t Repeat, int32_t FreeSpace,
                                int32_t ClusterTips, int32_t SkipPostPass, int32_t PostPassOnly,
                                int32_t Method, TShredProgressCallback Progress,
                                TShredErrorCallback Error, intptr_t Ctx1, intptr_t Ctx2);

/* Any non-zero Value asks the running job to stop; 0 clears the request. Always 1. */
RIROZERE_API int32_t fnShredderStop(int32_t Value);

/* Removes a folder tree (Recurse != 0: with its contents). */
RIROZERE_API int32_t fnRemoveFolder(const char16_t* Path, int32_t Recurse);

/* Overwrites a browser index file. */
RIROZERE_API int32_t fnWipeIndexDat(const char16_t* Path);

/* Clears browser traces; each part runs when its flag is greater than 0. Always 0. */
RIROZERE_API int32_t fnClearHistory(int32_t TypedUrls, int32_t ProtectedStorage, int32_t IntelliForms,
                                    int32_t History);

/* Seek penalty of the drive whose mount point is MountPoint: 0 none (solid state), 1 seek
 * penalty, -1 unknown (no such drive, no answer). */
RIROZERE_API int32_t fnIsVolumeSSD(const char16_t* MountPoint);

#ifdef __cplusplus
}
#endif

#endif /* VELLUMTREX_RIROZERE_H */
