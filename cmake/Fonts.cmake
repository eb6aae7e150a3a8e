# The sample fonts: DejaVu faces of the system package fonts-dejavu-core, copied into
# assets/fonts under the names the game asks for, with the DejaVu licence beside them. The
# programs see them through bin/assets; the tests read them from WISP_SAMPLE_FONTS_DIR.
set(WISP_DEJAVU_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH "Folder of the DejaVu TrueType faces")
set(WISP_DEJAVU_LICENCE "/usr/share/doc/fonts-dejavu-core/copyright" CACHE FILEPATH "The DejaVu licence text")
set(WISP_SAMPLE_FONTS_DIR "${PROJECT_SOURCE_DIR}/assets/fonts")

set(wispFontCopies
  "DejaVuSans.ttf:default.ttf"
  "DejaVuSans.ttf:arial.ttf"
  "DejaVuSans-Bold.ttf:title.ttf"
  "DejaVuSerif.ttf:body.ttf")
foreach(copy IN LISTS wispFontCopies)
  string(REPLACE ":" ";" parts "${copy}")
  list(GET parts 0 face)
  list(GET parts 1 name)
  if(EXISTS "${WISP_DEJAVU_DIR}/${face}")
    configure_file("${WISP_DEJAVU_DIR}/${face}" "${WISP_SAMPLE_FONTS_DIR}/${name}" COPYONLY)
  else()
    message(WARNING "${WISP_DEJAVU_DIR}/${face} is missing (scripts/install-deps.sh installs fonts-dejavu-core): "
                    "the sample game draws no FreeType text and the font tests that need it are skipped")
  endif()
endforeach()
if(EXISTS "${WISP_DEJAVU_LICENCE}")
  configure_file("${WISP_DEJAVU_LICENCE}" "${WISP_SAMPLE_FONTS_DIR}/dejavu-licence.txt" COPYONLY)
endif()
