# The metainfo's releases made from a changelog: a table of changelogs, each with the
# releases it must give, or the error it must stop with.
#   cmake -DSOURCE=<source dir> -DWORK=<scratch dir> -P metainfo_test.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/template" "<releases>\n@RELEASES@\n</releases>\n")
set(failures 0)

# check(NAME VERSION CHANGELOG EXPECTED): EXPECTED is the whole output, or "ERROR: " and a part
# of the error message.
function(check name version changelog expected)
  file(WRITE "${WORK}/${name}.changelog" "${changelog}")
  file(REMOVE "${WORK}/${name}.xml")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DIN=${WORK}/template -DOUT=${WORK}/${name}.xml
            -DCHANGELOG=${WORK}/${name}.changelog -DVERSION=${version} -P ${SOURCE}/cmake/Metainfo.cmake
    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  # CMake wraps its messages: compare them with single blanks.
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  set(ok TRUE)
  if(expected MATCHES "^ERROR: (.*)$")
    string(FIND "${error}" "${CMAKE_MATCH_1}" at)
    if(result EQUAL 0 OR at EQUAL -1 OR EXISTS "${WORK}/${name}.xml" OR EXISTS "${WORK}/${name}.xml.partial")
      set(ok FALSE)
      set(got "status ${result}, error: ${error}")
    endif()
  else()
    file(READ "${WORK}/${name}.xml" got)
    if(NOT result EQUAL 0 OR NOT got STREQUAL expected)
      set(ok FALSE)
      set(got "status ${result}, ${error}\n${got}")
    endif()
  endif()
  if(NOT ok)
    message(SEND_ERROR "${name}: expected\n${expected}\ngot\n${got}")
  else()
    message(STATUS "${name}: ok")
  endif()
endfunction()

set(closing " -- The Tolvane developers <developers@tolvane.example.org>")

check(one_entry 1.5.0
"tolvane (1.5.0) unstable; urgency=medium

  * Installable package.

${closing}  Tue, 15 Dec 2026 10:00:00 +0000
"
"<releases>
    <release version=\"1.5.0\" date=\"2026-12-15\">
      <description>
        <ul>
          <li>Installable package.</li>
        </ul>
      </description>
    </release>
</releases>
")

check(newest_first_with_xml_characters 1.6.0
"tolvane (1.6.0) unstable; urgency=low

  * Pipes & nodes; <faster>,
    on two lines.
  * A second change.

${closing}  Wed, 3 Feb 2027 09:30:00 +0100

tolvane (1.5.0) unstable; urgency=medium

${closing}  Tue, 15 Dec 2026 10:00:00 +0000
"
"<releases>
    <release version=\"1.6.0\" date=\"2027-02-03\">
      <description>
        <ul>
          <li>Pipes &amp; nodes; &lt;faster&gt;, on two lines.</li>
          <li>A second change.</li>
        </ul>
      </description>
    </release>
    <release version=\"1.5.0\" date=\"2026-12-15\">
    </release>
</releases>
")

check(version_not_the_programs 1.5.0
"tolvane (1.6.0) unstable; urgency=low

  * Later.

${closing}  Wed, 3 Feb 2027 09:30:00 +0100
"
"ERROR: the newest entry is 1.6.0, but the program's version is 1.5.0")

check(no_closing_line 1.5.0
"tolvane (1.5.0) unstable; urgency=medium

  * Installable package.
"
"ERROR: the entry for 1.5.0 has no closing line")

check(bad_month 1.5.0
"tolvane (1.5.0) unstable; urgency=medium

${closing}  Tue, 15 Dez 2026 10:00:00 +0000
"
"ERROR: no month")

check(stray_text 1.5.0
"tolvane (1.5.0) unstable; urgency=medium
Installable package.
${closing}  Tue, 15 Dec 2026 10:00:00 +0000
"
"ERROR: :2: not a line of a changelog entry")

check(empty 1.5.0 "" "ERROR: no entries")
