# Copies the fonts and icons from the asset packages into data/assets.
# Run as a script: cmake -DSRC=<node_modules> -DDEST=<data/assets> -P copy_assets.cmake
set(_figtree "${SRC}/@expo-google-fonts/figtree")
set(_khmer "${SRC}/@expo-google-fonts/noto-sans-khmer")
set(_icons "${SRC}/@tabler/icons/icons/outline")
if(NOT EXISTS "${_figtree}" OR NOT EXISTS "${_khmer}" OR NOT EXISTS "${_icons}")
  message(FATAL_ERROR "Fonts and icons are missing; run scripts/install-deps.")
endif()
file(GLOB _fonts "${_figtree}/*/Figtree_*.ttf")
file(COPY ${_fonts} DESTINATION "${DEST}/fonts/figtree")
# The licence travels with the font, under the name the licence page reads.
configure_file("${_figtree}/LICENSE_FONT" "${DEST}/fonts/figtree/OFL.txt" COPYONLY)
# The fallback for Khmer script, in the weights the type scale uses.
file(GLOB _khmer_fonts "${_khmer}/*/NotoSansKhmer_[4567]00*.ttf")
file(COPY ${_khmer_fonts} DESTINATION "${DEST}/fonts/noto-sans-khmer")
configure_file("${_khmer}/LICENSE_FONT" "${DEST}/fonts/noto-sans-khmer/OFL.txt" COPYONLY)
file(COPY "${_icons}/" DESTINATION "${DEST}/icons/outline")
configure_file("${SRC}/@tabler/icons/LICENSE" "${DEST}/icons/LICENSE.txt" COPYONLY)
# The application's own images live in the repository beside the packages.
file(COPY "${SRC}/../images/" DESTINATION "${DEST}/images")
file(COPY "${SRC}/../sounds/" DESTINATION "${DEST}/sounds")
