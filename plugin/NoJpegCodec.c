/* Debian's JUCE reads and writes JPEG images with the system's libjpeg, whose library name is
 * not the same on every distribution (libjpeg.so.62 here, libjpeg.so.8 elsewhere), so a module
 * that asked for it would not load everywhere. Every picture of ours is a PNG: the library
 * defines, instead, the few libjpeg functions that JUCE's JPEG reader and writer call, as a codec
 * that knows no JPEG. A JPEG image then decodes as an invalid image (JUCE's reader sees an error
 * at the header) and nothing is written for one; every other image format is unaffected.
 * Written in C, as libjpeg is: JUCE calls these through libjpeg's C function pointer types. */
#include <stddef.h> /* jpeglib.h needs FILE and size_t first */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

/* The memory manager of one reader or writer: JUCE asks it for a source manager and for a row
 * buffer, and every block lives until the reader or writer is destroyed. */
struct Block
{
    struct Block* next;
};

struct Blocks
{
    struct jpeg_memory_mgr manager; /* first, so that the library's pointer to it is one to this */
    struct Block* first;
};

static void* allocate (j_common_ptr info, size_t size)
{
    struct Blocks* blocks = (struct Blocks*) info->mem;
    struct Block* block = calloc (1, sizeof (struct Block) + size);
    if (block == NULL)
        return NULL;
    block->next = blocks->first;
    blocks->first = block;
    return block + 1;
}

static void* allocateSmall (j_common_ptr info, int pool, size_t size)
{
    (void) pool;
    return allocate (info, size);
}

static JSAMPARRAY allocateRows (j_common_ptr info, int pool, JDIMENSION samplesPerRow, JDIMENSION rows)
{
    JSAMPARRAY array = allocateSmall (info, pool, rows * sizeof (JSAMPROW));
    for (JDIMENSION row = 0; array != NULL && row < rows; ++row)
        array[row] = allocateSmall (info, pool, samplesPerRow * sizeof (JSAMPLE));
    return array;
}

static struct jpeg_memory_mgr* createBlocks (void)
{
    struct Blocks* blocks = calloc (1, sizeof (struct Blocks));
    if (blocks == NULL)
        return NULL;
    blocks->manager.alloc_small = allocateSmall;
    blocks->manager.alloc_large = allocateSmall;
    blocks->manager.alloc_sarray = allocateRows;
    return &blocks->manager;
}

static void destroyBlocks (struct jpeg_memory_mgr* manager)
{
    struct Blocks* blocks = (struct Blocks*) manager;
    if (blocks == NULL)
        return;
    while (blocks->first != NULL)
    {
        struct Block* next = blocks->first->next;
        free (blocks->first);
        blocks->first = next;
    }
    free (blocks);
}

/* Reading stops at the first call, through the caller's error handler, as for a damaged file. */
static void refuse (j_decompress_ptr info)
{
    if (info->err != NULL && info->err->error_exit != NULL)
        info->err->error_exit ((j_common_ptr) info);
}

/* As libjpeg does: the whole object is cleared but for the error manager and the client data,
 * which the caller may have set before. */
static void create (j_common_ptr info, size_t size, boolean isDecompressor)
{
    struct jpeg_error_mgr* errors = info->err;
    void* clientData = info->client_data;
    memset (info, 0, size);
    info->err = errors;
    info->client_data = clientData;
    info->is_decompressor = isDecompressor;
    info->mem = createBlocks();
}

static void destroy (j_common_ptr info)
{
    destroyBlocks (info->mem);
    info->mem = NULL;
}

void jpeg_CreateDecompress (j_decompress_ptr info, int version, size_t size)
{
    (void) version;
    (void) size;
    create ((j_common_ptr) info, sizeof *info, TRUE);
}

void jpeg_destroy_decompress (j_decompress_ptr info)
{
    destroy ((j_common_ptr) info);
}

int jpeg_read_header (j_decompress_ptr info, boolean requireImage)
{
    (void) requireImage;
    refuse (info);
    return JPEG_SUSPENDED;
}

void jpeg_calc_output_dimensions (j_decompress_ptr info)
{
    refuse (info);
}

boolean jpeg_start_decompress (j_decompress_ptr info)
{
    refuse (info);
    return FALSE;
}

JDIMENSION jpeg_read_scanlines (j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION count)
{
    (void) rows;
    (void) count;
    refuse (info);
    return 0;
}

boolean jpeg_finish_decompress (j_decompress_ptr info)
{
    (void) info;
    return FALSE;
}

boolean jpeg_resync_to_restart (j_decompress_ptr info, int desired)
{
    (void) info;
    (void) desired;
    return FALSE;
}

/* JUCE's writer gives its error handler no client data, so the writer reports nothing: it takes
 * every row, writes no byte, and ends. */
void jpeg_CreateCompress (j_compress_ptr info, int version, size_t size)
{
    (void) version;
    (void) size;
    create ((j_common_ptr) info, sizeof *info, FALSE);
}

void jpeg_destroy_compress (j_compress_ptr info)
{
    destroy ((j_common_ptr) info);
}

void jpeg_set_defaults (j_compress_ptr info)
{
    (void) info;
}

void jpeg_set_quality (j_compress_ptr info, int quality, boolean forceBaseline)
{
    (void) info;
    (void) quality;
    (void) forceBaseline;
}

void jpeg_start_compress (j_compress_ptr info, boolean writeAllTables)
{
    (void) writeAllTables;
    info->next_scanline = 0;
}

JDIMENSION jpeg_write_scanlines (j_compress_ptr info, JSAMPARRAY rows, JDIMENSION count)
{
    (void) rows;
    info->next_scanline += count;
    return count;
}

void jpeg_finish_compress (j_compress_ptr info)
{
    (void) info;
}
