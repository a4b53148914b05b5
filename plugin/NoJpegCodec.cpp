// Debian's JUCE reads and writes JPEG images with the system's libjpeg, whose library name is
// not the same on every distribution (libjpeg.so.62 here, libjpeg.so.8 elsewhere), so a module
// that asked for it would not load everywhere. Every picture of ours is a PNG: the library
// defines, instead, the few libjpeg functions that JUCE's JPEG reader and writer call, as a codec
// that knows no JPEG. A JPEG image then decodes as an invalid image (JUCE's reader sees an error
// at the header) and nothing is written for one; every other image format is unaffected.
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C"
{
#include <jpeglib.h>
}

namespace
{
// The memory manager of one reader or writer: JUCE asks it for a source manager and for a row
// buffer, and every block lives until the reader or writer is destroyed.
struct Blocks
{
    jpeg_memory_mgr manager; // first, so that the library's pointer to it is a pointer to this
    std::vector<void*>* allocated;
};

void* allocate (j_common_ptr info, size_t size)
{
    auto* blocks = reinterpret_cast<Blocks*> (info->mem);
    auto* block = std::calloc (1, size > 0 ? size : 1);
    if (block != nullptr)
        blocks->allocated->push_back (block);
    return block;
}

void* allocateSmall (j_common_ptr info, int, size_t size)
{
    return allocate (info, size);
}

JSAMPARRAY allocateRows (j_common_ptr info, int, JDIMENSION samplesPerRow, JDIMENSION rows)
{
    auto* array = static_cast<JSAMPARRAY> (allocate (info, rows * sizeof (JSAMPROW)));
    for (JDIMENSION row = 0; array != nullptr && row < rows; ++row)
        array[row] = static_cast<JSAMPROW> (allocate (info, samplesPerRow * sizeof (JSAMPLE)));
    return array;
}

// As libjpeg does: the whole object is cleared but for the error manager and the client data,
// which the caller may have set before.
template <typename Info>
void create (Info* info, bool isDecompressor)
{
    auto* errors = info->err;
    auto* clientData = info->client_data;
    std::memset (info, 0, sizeof (Info));
    info->err = errors;
    info->client_data = clientData;
    info->is_decompressor = isDecompressor ? TRUE : FALSE;

    auto* blocks = new Blocks {};
    blocks->allocated = new std::vector<void*>();
    blocks->manager.alloc_small = allocateSmall;
    blocks->manager.alloc_large = allocateSmall;
    blocks->manager.alloc_sarray = allocateRows;
    info->mem = &blocks->manager;
}

template <typename Info>
void destroy (Info* info)
{
    if (info->mem == nullptr)
        return;
    auto* blocks = reinterpret_cast<Blocks*> (info->mem);
    for (auto* block : *blocks->allocated)
        std::free (block);
    delete blocks->allocated;
    delete blocks;
    info->mem = nullptr;
}

// Reading stops at the first call, through the caller's error handler, as for a damaged file.
void refuse (j_decompress_ptr info)
{
    if (info->err != nullptr && info->err->error_exit != nullptr)
        info->err->error_exit (reinterpret_cast<j_common_ptr> (info));
}
} // namespace

extern "C"
{
void jpeg_CreateDecompress (j_decompress_ptr info, int, size_t) { create (info, true); }
void jpeg_destroy_decompress (j_decompress_ptr info) { destroy (info); }

int jpeg_read_header (j_decompress_ptr info, boolean)
{
    refuse (info);
    return JPEG_SUSPENDED;
}

void jpeg_calc_output_dimensions (j_decompress_ptr info) { refuse (info); }

boolean jpeg_start_decompress (j_decompress_ptr info)
{
    refuse (info);
    return FALSE;
}

JDIMENSION jpeg_read_scanlines (j_decompress_ptr info, JSAMPARRAY, JDIMENSION)
{
    refuse (info);
    return 0;
}

boolean jpeg_finish_decompress (j_decompress_ptr) { return FALSE; }
boolean jpeg_resync_to_restart (j_decompress_ptr, int) { return FALSE; }

// JUCE's writer gives its error handler no client data, so the writer reports nothing: it takes
// every row, writes no byte, and ends.
void jpeg_CreateCompress (j_compress_ptr info, int, size_t) { create (info, false); }
void jpeg_destroy_compress (j_compress_ptr info) { destroy (info); }
void jpeg_set_defaults (j_compress_ptr) {}
void jpeg_set_quality (j_compress_ptr, int, boolean) {}
void jpeg_start_compress (j_compress_ptr info, boolean) { info->next_scanline = 0; }

JDIMENSION jpeg_write_scanlines (j_compress_ptr info, JSAMPARRAY, JDIMENSION rows)
{
    info->next_scanline += rows;
    return rows;
}

void jpeg_finish_compress (j_compress_ptr) {}
}
