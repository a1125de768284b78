# Copies the default config.json beside the executable only when none is
# there: the game writes its settings back into that file at exit.
if(NOT EXISTS "${DST}")
  file(COPY_FILE "${SRC}" "${DST}")
endif()
