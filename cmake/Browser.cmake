# The browser build (emcmake cmake; scripts/build-web.sh drives it): the
# headless core of src/platform, the game's folders and app/scene compiled
# as they are, the browser's backend (every browser/ folder of a room) and
# app/browser's page. Box2D and the digests come from Debian's source
# packages, unpacked by the script into EGGFALL_WEB_SOURCES.
set(EGGFALL_WEB_SOURCES "" CACHE PATH "Folder holding the unpacked box2d/ and libmd/ sources")
if(NOT EXISTS "${EGGFALL_WEB_SOURCES}/box2d/src" OR NOT EXISTS "${EGGFALL_WEB_SOURCES}/libmd/src")
  message(FATAL_ERROR "EGGFALL_WEB_SOURCES must hold box2d/ and libmd/ (scripts/build-web.sh)")
endif()
enable_language(C)
set(EGGFALL_SRC_DIR ${CMAKE_SOURCE_DIR}/src)
set(EGGFALL_ASSETS_DIR /assets)
set(web_platform_dir ${EGGFALL_SRC_DIR}/platform)

# Debian's header-only packages, seen through a folder of their own: the
# system's include folder is the desktop's C library, not emscripten's.
set(web_headers ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${web_headers})
foreach(dir nlohmann stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing (scripts/setup.sh --web)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${web_headers}/${dir} SYMBOLIC)
endforeach()

add_compile_options(-Wall -Wextra)
# The toolchain's libc++ has only the experimental coroutine traits, which its
# own clang calls deprecated at every routine; the compatibility header maps
# onto them, so the note says nothing about our code.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Box2D, as Debian ships it, compiled for the browser.
file(GLOB_RECURSE box2d_sources CONFIGURE_DEPENDS ${EGGFALL_WEB_SOURCES}/box2d/src/*.cpp)
add_library(box2d STATIC ${box2d_sources})
target_include_directories(box2d SYSTEM PUBLIC ${EGGFALL_WEB_SOURCES}/box2d/include
                                               PRIVATE ${EGGFALL_WEB_SOURCES}/box2d/src)
target_compile_options(box2d PRIVATE -w)
add_library(box2d::box2d ALIAS box2d)

# MD5, SHA-1 and SHA-256 from libmd; its config.h only names the package.
set(libmd ${EGGFALL_WEB_SOURCES}/libmd)
file(WRITE ${CMAKE_BINARY_DIR}/libmd-config/config.h "#define PACKAGE \"libmd\"\n")
add_library(md STATIC ${libmd}/src/md5.c ${libmd}/src/sha1.c ${libmd}/src/sha2.c)
target_include_directories(md SYSTEM PUBLIC ${libmd}/include
                                         PRIVATE ${libmd}/src ${CMAKE_BINARY_DIR}/libmd-config)
target_compile_options(md PRIVATE -w)

# The desktop's sources stay out: every desktop/ folder and the curl client.
file(GLOB_RECURSE platform_sources CONFIGURE_DEPENDS ${web_platform_dir}/*.cpp)
set(core_sources ${platform_sources})
list(FILTER core_sources EXCLUDE REGEX "/(desktop|browser)/")
list(FILTER core_sources EXCLUDE REGEX "/web/WebClient\\.cpp$")
# A page has no threads: its file writer writes at once (gameservices/browser/).
list(FILTER core_sources EXCLUDE REGEX "/gameservices/BackgroundFileWriter\\.cpp$")
set(browser_sources ${platform_sources})
list(FILTER browser_sources INCLUDE REGEX "/browser/")

add_library(eggfall_platform STATIC ${core_sources})
target_include_directories(eggfall_platform PUBLIC ${EGGFALL_SRC_DIR})
# The toolchain's <coroutine> and the OpenSSL digest calls, for the core and
# every game folder that includes it.
target_include_directories(eggfall_platform BEFORE PUBLIC ${web_platform_dir}/core/browser/include)
target_include_directories(eggfall_platform SYSTEM PUBLIC ${web_headers})
target_compile_definitions(eggfall_platform PUBLIC
  EGGFALL_VERSION="${PROJECT_VERSION}" EGGFALL_DEFAULT_ASSETS_DIR="${EGGFALL_ASSETS_DIR}"
  EGGFALL_INSTALLED_ASSETS_DIR="${EGGFALL_ASSETS_DIR}")
target_link_libraries(eggfall_platform PUBLIC box2d::box2d md)

set(EGGFALL_GAME_LIBS)
foreach(folder game playfield presentation server notifications services)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${EGGFALL_SRC_DIR}/${folder}/*.cpp)
  add_library(eggfall_${folder} STATIC ${sources})
  target_link_libraries(eggfall_${folder} PUBLIC eggfall_platform)
  list(APPEND EGGFALL_GAME_LIBS eggfall_${folder})
endforeach()

file(GLOB scene_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/scene/*.cpp)
add_library(eggfall_scene STATIC ${scene_sources})
target_include_directories(eggfall_scene PUBLIC ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(eggfall_scene PUBLIC ${EGGFALL_GAME_LIBS} eggfall_platform)

add_library(eggfall_platform_browser STATIC ${browser_sources})
target_link_libraries(eggfall_platform_browser PUBLIC eggfall_platform)

# The page's program: eggfall.js and eggfall.wasm, the assets preloaded into
# its file system at /assets (eggfall.data).
file(GLOB browser_app_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/browser/*.cpp)
add_executable(eggfall ${browser_app_sources})
target_link_libraries(eggfall PRIVATE eggfall_scene eggfall_platform_browser)
set(web_assets ${CMAKE_SOURCE_DIR}/assets)
set(web_link_options
  -sFETCH=1 -lopenal -lidbfs.js -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -sEXIT_RUNTIME=0
  -sEXPORTED_FUNCTIONS=_main,_htons,_ntohs,_eggfall_state,_eggfall_data_loaded,_eggfall_data_synced,_eggfall_data_syncs_done
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,callMain,FS,ENV
  -sINVOKE_RUN=0 -sFORCE_FILESYSTEM=1
  # Only what the game draws: the tools and icons stay behind, and so do the
  # sounds while the page plays silently.
  "SHELL:--preload-file ${web_assets}/atlas@/assets/atlas"
  "SHELL:--preload-file ${web_assets}/fonts/DejaVuSans-Bold.ttf@/assets/fonts/DejaVuSans-Bold.ttf"
  "SHELL:--preload-file ${web_assets}/sprites@/assets/sprites"
  "SHELL:--preload-file ${web_assets}/shaders@/assets/shaders")
target_link_options(eggfall PRIVATE ${web_link_options})
set_target_properties(eggfall PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
  LINK_DEPENDS "${web_assets}/atlas/sprites.png")
