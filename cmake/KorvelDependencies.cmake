# Third-party packages, all from Debian. Areas link the imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(RapidJSON REQUIRED)
find_package(nlohmann_json REQUIRED)

# rapidjson's package config gives include folders only.
if(NOT TARGET Korvel::RapidJSON)
  add_library(Korvel::RapidJSON INTERFACE IMPORTED)
  set_target_properties(Korvel::RapidJSON PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${RAPIDJSON_INCLUDE_DIRS}")
endif()

if(KORVEL_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KORVEL_BUILD_BENCHMARKS AND NOT KORVEL_SANITIZE)
  find_package(benchmark REQUIRED)
endif()
