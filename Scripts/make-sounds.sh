#!/usr/bin/env bash
# Synthesises the game's short sounds into Assets/FMOD/Sounds with ffmpeg's
# built-in generators. Files that exist are left alone, so running it again
# changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=Assets/FMOD/Sounds
mkdir -p "$out"

# name, seconds, expression of t (mono, 48 kHz)
make() {
  local name=$1 seconds=$2 expr=$3
  local file="$out/$name.ogg"
  [ -f "$file" ] && return 0
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "aevalsrc=exprs='$expr':s=48000:d=$seconds" \
    -ac 1 -c:a libvorbis -q:a 0 "$file.tmp.ogg"
  mv "$file.tmp.ogg" "$file"
}

# Level music: two slow-beating chords, one per level, 8 seconds that loop.
make Music_level_1 8 '0.16*sin(2*PI*220*t)+0.12*sin(2*PI*277.18*t)+0.10*sin(2*PI*329.63*t)*(0.6+0.4*sin(2*PI*0.25*t))'
make Music_level_2 8 '0.16*sin(2*PI*196*t)+0.12*sin(2*PI*246.94*t)+0.10*sin(2*PI*293.66*t)*(0.6+0.4*sin(2*PI*0.5*t))'
make Music_level_3 8 '0.16*sin(2*PI*174.61*t)+0.12*sin(2*PI*207.65*t)+0.10*sin(2*PI*261.63*t)*(0.6+0.4*sin(2*PI*0.125*t))'

# Menu.
make MenuHover 0.08 '0.4*sin(2*PI*1320*t)*exp(-40*t)'
make MenuSelect 0.2 '0.4*sin(2*PI*(660+1200*t)*t)*exp(-12*t)'

# Player.
make PlayerJump 0.18 '0.4*sin(2*PI*(300+1400*t)*t)*exp(-10*t)'
make PlayerDoubleJump 0.22 '0.4*sin(2*PI*(450+1800*t)*t)*exp(-9*t)'
make PlayerWalk 0.12 '0.3*sin(2*PI*90*t)*exp(-35*t)+0.05*sin(2*PI*2400*t*t)*exp(-50*t)'
make PlayerLedgeGrab 0.15 '0.35*sin(2*PI*180*t)*exp(-20*t)'
make PlayerDash 0.25 '0.3*sin(2*PI*(900-2400*t)*t)*exp(-8*t)'
make PlayerDashPerfect 0.35 '0.3*(sin(2*PI*880*t)+sin(2*PI*1318.5*t))*exp(-7*t)'
make PlayerDashBonk 0.2 '0.45*sin(2*PI*110*t)*exp(-18*t)'
make PlayerWallJump 0.2 '0.4*sin(2*PI*(380+1000*t)*t)*exp(-11*t)'
make PlayerFireballCharge 0.5 '0.2*sin(2*PI*(200+300*t)*t)*(0.7+0.3*sin(2*PI*12*t))'
make PlayerFireballThrow 0.3 '0.35*sin(2*PI*(700-1000*t)*t)*exp(-8*t)'
make PlayerFireballHit 0.3 '0.45*sin(2*PI*70*t)*exp(-12*t)+0.1*sin(2*PI*1900*t)*exp(-30*t)'
make SpringBounce 0.3 '0.4*sin(2*PI*(250+250*sin(2*PI*20*t))*t)*exp(-9*t)'

# Moving platforms (positional): a low hum for each leg.
make PlatformMove 1.5 '0.3*sin(2*PI*82.41*t)*(0.8+0.2*sin(2*PI*6*t))'
make PlatformReturn 1.5 '0.3*sin(2*PI*73.42*t)*(0.8+0.2*sin(2*PI*6*t))'
