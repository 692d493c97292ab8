#pragma once

// Picture files of a few dozen bytes whose headers declare any size: what the decoders must read
// the size of, and refuse, without allocating it.

#include <cstdint>
#include <string>

namespace KavoTest::HostilePictures
{

inline void Append16Le(std::string& bytes, std::uint32_t value)
{
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8 & 0xFF);
}

inline void Append32Le(std::string& bytes, std::uint32_t value)
{
    Append16Le(bytes, value & 0xFFFF);
    Append16Le(bytes, value >> 16);
}

inline void Append16Be(std::string& bytes, std::uint32_t value)
{
    bytes += static_cast<char>(value >> 8 & 0xFF);
    bytes += static_cast<char>(value & 0xFF);
}

inline void Append32Be(std::string& bytes, std::uint32_t value)
{
    Append16Be(bytes, value >> 16);
    Append16Be(bytes, value & 0xFFFF);
}

inline std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string PngChunk(const std::string& type, const std::string& data)
{
    std::string chunk;
    Append32Be(chunk, static_cast<std::uint32_t>(data.size()));
    chunk += type + data;
    Append32Be(chunk, Crc32(type + data));
    return chunk;
}

enum PngColour : char
{
    PngRgb = 2,
    PngRgba = 6,
};

// A PNG whose one compressed row holds a single zero byte.
inline std::string Png(std::uint32_t width, std::uint32_t height, PngColour colour)
{
    std::string header;
    Append32Be(header, width);
    Append32Be(header, height);
    header += std::string{8, colour, 0, 0, 0};
    const std::string oneZeroByte("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", oneZeroByte) +
           PngChunk("IEND", "");
}

// A 24-bit Windows bitmap with 16 bytes of pixels.
inline std::string Bmp(std::uint32_t width, std::uint32_t height)
{
    std::string bytes = "BM";
    Append32Le(bytes, 70);
    Append32Le(bytes, 0);
    Append32Le(bytes, 54);
    for (std::uint32_t field : {40u, width, height})
        Append32Le(bytes, field);
    Append16Le(bytes, 1);
    Append16Le(bytes, 24);
    for (int field = 0; field < 6; ++field)
        Append32Le(bytes, 0);
    return bytes + std::string(16, '\0');
}

// An uncompressed 24-bit TGA with 52 bytes of pixels.
inline std::string Tga(std::uint16_t width, std::uint16_t height)
{
    std::string bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Append16Le(bytes, width);
    Append16Le(bytes, height);
    bytes += std::string{24, 0};
    return bytes + std::string(52, '\0');
}

// A 32-bit uncompressed DDS without pixels.
inline std::string Dds(std::uint32_t width, std::uint32_t height)
{
    std::string bytes = "DDS ";
    for (std::uint32_t field : {124u, 0x1007u, height, width})
        Append32Le(bytes, field);
    bytes += std::string(3 * 4 + 11 * 4, '\0');
    for (std::uint32_t field : {32u, 0x41u, 0u, 32u, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u})
        Append32Le(bytes, field);
    return bytes + std::string(20, '\0');
}

// A GIF whose one image covers its whole screen with a few bytes of data.
inline std::string Gif(std::uint16_t width, std::uint16_t height)
{
    std::string bytes = "GIF89a";
    Append16Le(bytes, width);
    Append16Le(bytes, height);
    bytes += std::string{0, 0, 0, ','};
    Append16Le(bytes, 0);
    Append16Le(bytes, 0);
    Append16Le(bytes, width);
    Append16Le(bytes, height);
    return bytes + std::string("\0\x02\x02\x44\x01\0;", 8);
}

// An 8-bit RGB Photoshop file without sections or pixels.
inline std::string Psd(std::uint32_t width, std::uint32_t height)
{
    std::string bytes = "8BPS";
    Append16Be(bytes, 1);
    bytes += std::string(6, '\0');
    Append16Be(bytes, 3);
    Append32Be(bytes, height);
    Append32Be(bytes, width);
    Append16Be(bytes, 8);
    Append16Be(bytes, 3);
    return bytes + std::string(3 * 4 + 2 + 8, '\0');
}

} // namespace KavoTest::HostilePictures
