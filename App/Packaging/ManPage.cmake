# Writes the man page from the program's own --help, so the two never disagree.
# cmake -DPROGRAM=path/to/quorza3d -DVERSION=x.y.z -DOUTPUT=quorza3d.1 -P ManPage.cmake
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${result}")
endif()
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" help "${help}")
file(WRITE "${OUTPUT}" ".TH QUORZA3D 1 \"\" \"quorza3d ${VERSION}\" \"User Commands\"
.SH NAME
quorza3d \\- live air traffic as 3D aircraft over a 3D globe
.SH SYNOPSIS
.B quorza3d
[\\fIoptions\\fR]
.SH DESCRIPTION
Shows the world's air traffic over a textured globe. Drag to turn the globe, the wheel zooms,
a right drag tilts and rotates, a click selects an aircraft. Without a display,
\\fB\\-\\-headless\\fR draws one picture to a PNG file.
.SH OPTIONS, SETTINGS AND FILES
.nf
${help}.fi
")
