// disk_read IMAGE [--sha256]
// Reads the whole virtual disk through its reader in 1 MiB Read calls and
// prints the time taken, the rate and, on request, the SHA-256 of the disk.
#include "image_open.h"

#include "imaging/app_shared_state.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <cstdlib>
#include <memory>

// Arguments may come in any order: "--sha256" anywhere turns hashing on, the first other argument
// is the image, and any further one ends the tool with status 2.
int main(int argc, char** argv)
{
    std::string image;
    bool sha = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sha256") == 0)
            sha = true;
        else if (image.empty())
            image = argv[i];
        else {
            std::fprintf(stderr, "usage: disk_read IMAGE [--sha256]\n");
            return 2;
        }
    }
    if (image.empty()) {
        std::fprintf(stderr, "usage: disk_read IMAGE [--sha256]\n");
        return 2;
    }
    tools::PrintMessageBoxesToStderr();
    auto reader = tools::OpenImage(image);
    if (!reader)
        return 1;

    // The disk size comes from the sector count that OpenImage left in the shared state, at 512
    // bytes per sector. For example, 4,194,304 sectors give 2 GiB, read as 2,048 chunks.
    const unsigned long long total = AppState().g_diskSectorCount * 512ULL;
    constexpr std::uint32_t kChunk = 1u << 20;
    // Page-aligned, as the kernel copies into aligned buffers fastest.
    std::unique_ptr<unsigned char, decltype(&std::free)> memory(static_cast<unsigned char*>(std::aligned_alloc(4096, kChunk)), &std::free);
    unsigned char* const data = memory.get();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (sha)
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);

    bool complete = true;
    const auto start = std::chrono::steady_clock::now();
    // Reading starts at byte 0 and then relies on each Read moving the position on, so the chunks
    // follow one another without further seeks.
    reader->Seek(0, 0);
    for (unsigned long long at = 0; at < total; at += kChunk) {
        // The last chunk is cut to what remains: a 1.5 MiB disk gives one full chunk, then one of
        // 512 KiB.
        const auto length = static_cast<std::uint32_t>(total - at < kChunk ? total - at : kChunk);
        // A failed Read does not end the loop. The chunk is still hashed and timed, and only the
        // warning at the end reports it.
        if (!reader->Read(data, length))
            complete = false;
        if (sha)
            EVP_DigestUpdate(context, data, length);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("seconds %.6f\n", seconds);
    // The rate is computed over the whole disk size, whether or not every Read succeeded. A zero
    // duration prints 0 instead of dividing by zero.
    std::printf("mib_per_s %.2f\n", seconds > 0 ? static_cast<double>(total) / 1048576.0 / seconds : 0.0);
    if (sha) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // EVP_DigestFinal_ex sets the length, 32 bytes for SHA-256, which prints as 64 hex digits.
        EVP_DigestFinal_ex(context, digest, &length);
        std::printf("sha256 ");
        for (unsigned int i = 0; i < length; ++i)
            std::printf("%02x", digest[i]);
        std::printf("\n");
    }
    EVP_MD_CTX_free(context);
    // The exit status stays 0 even when reads failed; only this warning tells.
    if (!complete)
        std::fprintf(stderr, "warning: some sectors could not be read and were counted as zeros\n");
    return 0;
}
