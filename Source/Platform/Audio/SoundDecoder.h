#pragma once
// Decodes a whole sound file (any format FFmpeg reads) to interleaved float
// stereo at the mixer's rate.

#include <Platform/Audio/Mixer.h>

#include <memory>
#include <string>

namespace FMOD
{
    // Null when the file is missing, holds no audio stream or fails to decode.
    std::shared_ptr<const SoundData> DecodeSoundFile(const std::string& aPath);
}
