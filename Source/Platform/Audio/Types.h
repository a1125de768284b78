#pragma once
// Plain types of the studio-style audio layer.

#define FMOD_VERSION 0x00020205u

enum FMOD_RESULT
{
    FMOD_OK = 0,
    FMOD_ERR_INVALID_PARAM,
    FMOD_ERR_INVALID_HANDLE,
    FMOD_ERR_HEADER_MISMATCH,
    FMOD_ERR_INITIALIZED,
    FMOD_ERR_NOT_INITIALIZED,
    FMOD_ERR_OUTPUT_INIT,
    FMOD_ERR_FILE_NOTFOUND,
    FMOD_ERR_FILE_BAD,
    FMOD_ERR_FORMAT,
    FMOD_ERR_EVENT_NOTFOUND,
    FMOD_ERR_UNSUPPORTED,
    FMOD_ERR_TRUNCATED,
};

enum FMOD_STUDIO_STOP_MODE
{
    FMOD_STUDIO_STOP_ALLOWFADEOUT = 0,
    FMOD_STUDIO_STOP_IMMEDIATE = 1,
};

enum FMOD_STUDIO_PLAYBACK_STATE
{
    FMOD_STUDIO_PLAYBACK_PLAYING = 0,
    FMOD_STUDIO_PLAYBACK_SUSTAINING = 1,
    FMOD_STUDIO_PLAYBACK_STOPPED = 2,
    FMOD_STUDIO_PLAYBACK_STARTING = 3,
    FMOD_STUDIO_PLAYBACK_STOPPING = 4,
};

enum FMOD_OUTPUTTYPE
{
    // SDL2 audio device, falling back to SDL's dummy driver without one.
    FMOD_OUTPUTTYPE_DEVICE = 0,
    // No device and no thread: samples are produced only by mixOutput.
    FMOD_OUTPUTTYPE_MANUAL = 1,
};

using FMOD_STUDIO_INITFLAGS = unsigned int;
using FMOD_INITFLAGS = unsigned int;
using FMOD_STUDIO_LOAD_BANK_FLAGS = unsigned int;

// The flags the engine has historically passed. This layer opens no network
// connection and keeps no profiling data, so both are accepted and ignored.
constexpr FMOD_STUDIO_INITFLAGS FMOD_STUDIO_INIT_NORMAL = 0x0;
constexpr FMOD_STUDIO_INITFLAGS FMOD_STUDIO_INIT_LIVEUPDATE = 0x1;
constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0x0;
constexpr FMOD_INITFLAGS FMOD_INIT_PROFILE_ENABLE = 0x10000;
constexpr FMOD_STUDIO_LOAD_BANK_FLAGS FMOD_STUDIO_LOAD_BANK_NORMAL = 0x0;

// Left-handed: x right, y up, z forward, as the listener sees it.
struct FMOD_VECTOR
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct FMOD_3D_ATTRIBUTES
{
    FMOD_VECTOR position;
    FMOD_VECTOR velocity;
    FMOD_VECTOR forward{0.0f, 0.0f, 1.0f};
    FMOD_VECTOR up{0.0f, 1.0f, 0.0f};
};
