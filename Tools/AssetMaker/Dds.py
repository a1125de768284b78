"""DDS files with the DX10 header, as the engine's texture loader reads them:
uncompressed 8-bit RGBA, one face or six, optionally with a full mip chain."""
import struct

DXGI_FORMAT_R8G8B8A8_UNORM = 28
DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29
DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PITCH, DDSD_PIXELFORMAT, DDSD_MIPMAPCOUNT = 0x1, 0x2, 0x4, 0x8, 0x1000, 0x20000
DDPF_FOURCC = 0x4
DDSCAPS_COMPLEX, DDSCAPS_TEXTURE, DDSCAPS_MIPMAP = 0x8, 0x1000, 0x400000
DDSCAPS2_CUBEMAP_ALL_FACES = 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000
D3D10_RESOURCE_DIMENSION_TEXTURE2D = 3
D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4


def write(width, height, levels, format=DXGI_FORMAT_R8G8B8A8_UNORM, faces=1):
    """levels: the pixel bytes of each mip (RGBA, rows top to bottom), each
    face's chain after the other's."""
    mips = len(levels) // faces
    flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT
    caps = DDSCAPS_TEXTURE
    if mips > 1:
        flags |= DDSD_MIPMAPCOUNT
        caps |= DDSCAPS_COMPLEX | DDSCAPS_MIPMAP
    if faces == 6:
        caps |= DDSCAPS_COMPLEX
    pixel_format = struct.pack("<II4s5I", 32, DDPF_FOURCC, b"DX10", 0, 0, 0, 0, 0)
    header = struct.pack(
        "<7I44s32s5I",
        124, flags, height, width, width * 4, 0, mips,
        bytes(44),
        pixel_format,
        caps, DDSCAPS2_CUBEMAP_ALL_FACES if faces == 6 else 0, 0, 0, 0)
    dx10 = struct.pack("<5I", format, D3D10_RESOURCE_DIMENSION_TEXTURE2D,
                       D3D11_RESOURCE_MISC_TEXTURECUBE if faces == 6 else 0, 1, 0)
    return b"DDS " + header + dx10 + b"".join(levels)
