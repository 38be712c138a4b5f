# Removes the empty maintainer mailbox line from the LV2 description JUCE generates.
# Usage: cmake -DTTL_FILE=<bundle>/dsp.ttl -P DropEmptyLv2Mailbox.cmake
file(READ "${TTL_FILE}" description)
string(REGEX REPLACE "[\t ]*foaf:mbox <> ;\n" "" cleaned "${description}")
if(NOT cleaned STREQUAL description)
    file(WRITE "${TTL_FILE}" "${cleaned}")
endif()
