# Libraries the engine builds on, gathered into one interface target.
include(GoogleTest)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS filesystem system thread)
find_package(pugixml REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.2)
find_library(LUABIND_LIBRARY luabind REQUIRED)
find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)

add_library(kavo_dependencies INTERFACE)
target_link_libraries(kavo_dependencies INTERFACE
    Boost::filesystem Boost::system Boost::thread
    pugixml::pugixml PkgConfig::LUA ${LUABIND_LIBRARY} ${FREEIMAGE_LIBRARY} Threads::Threads)
target_include_directories(kavo_dependencies INTERFACE ${FREEIMAGE_INCLUDE_DIR})
