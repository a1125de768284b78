// DDS textures: the header and the layout of every sub-resource, as the
// texture code would upload them. Every surface the reader lays out must lie
// inside the file.
#include "../FuzzTarget.h"

#include <Korvel/rendering/DDSFormat.h>

#include <cstdio>
#include <cstdlib>

namespace
{
	void Check(const Korvel::DDSTextureDesc& aDesc, std::size_t aSize)
	{
		for (const Korvel::DDSSurface& surface : aDesc.mySurfaces)
		{
			const uint64_t bytes = uint64_t(surface.mySlicePitch) * surface.myDepth;
			if (surface.myOffset > aSize || bytes > aSize - surface.myOffset)
			{
				std::fprintf(stderr, "a surface at %zu of %llu bytes lies outside a file of %zu\n", surface.myOffset,
					static_cast<unsigned long long>(bytes), aSize);
				std::abort();
			}
		}
	}
}

KORVEL_FUZZ_TARGET(Dds)
{
	const auto* data = reinterpret_cast<const uint8_t*>(aInput.data());
	for (uint32_t maxSize : { 0u, 16384u, 4u })
	{
		Korvel::DDSTextureDesc desc;
		if (Korvel::ParseDDSTexture(data, aInput.size(), desc, maxSize) == Korvel::DDSResult::Ok)
		{
			Check(desc, aInput.size());
		}
	}
}
