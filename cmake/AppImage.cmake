# The form in which the program reaches players: release/Varnok_Ostrel-VERSION-linux-x86_64.AppImage
# and the release's checksum list SHA256SUMS.txt beside it, made by the target `appimage` from the
# installed folder and the runtime of src/appimage. The file's name ends as the update looks for.

file(STRINGS ${PROJECT_SOURCE_DIR}/src/varnok/app/info/version.h version_line
     REGEX "VnVersion\\(\\) { return \"")
string(REGEX REPLACE ".*return \"([^\"]+)\".*" "\\1" VN_VERSION "${version_line}")
find_program(VN_MKSQUASHFS mksquashfs REQUIRED)
find_program(VN_PATCHELF patchelf REQUIRED)

set(release ${PROJECT_BINARY_DIR}/release)
set(VN_APPIMAGE ${release}/Varnok_Ostrel-${VN_VERSION}-linux-x86_64.AppImage)
set(sums ${release}/SHA256SUMS.txt)
set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(appimage_source ${PROJECT_SOURCE_DIR}/src/appimage)
add_custom_command(
  OUTPUT ${VN_APPIMAGE} ${sums} VERBATIM
  DEPENDS varnok qorruntime qorgpu-vnnative appimage_runtime glyph_pictures
          ${bin}/data/shaders/varnok-shaders.list ${bin}/glyphs/keyboard/WASD.png
          ${appimage_source}/varnok-ostrel.desktop ${appimage_source}/varnok-ostrel.png
          ${PROJECT_SOURCE_DIR}/cmake/appimage.py ${PROJECT_SOURCE_DIR}/cmake/Install.cmake
  COMMAND ${VN_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/appimage.py ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR}
          $<TARGET_FILE:appimage_runtime> ${appimage_source}/varnok-ostrel.desktop
          ${appimage_source}/varnok-ostrel.png ${VN_APPIMAGE} ${sums}
  COMMENT "Making the AppImage")
add_custom_target(appimage DEPENDS ${VN_APPIMAGE})
