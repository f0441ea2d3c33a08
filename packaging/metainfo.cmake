# Writes the AppStream file. Runs inside the configure step and on its own as
#   cmake -DMETA_IN=... -DMETA_OUT=... -DDORAN_APP_ID=... -DMETA_VERSION=...
#         [-DMETA_DEVELOPER_NAME=...] [-DMETA_PROJECT_LICENSE=...]
#         [-DMETA_HOMEPAGE_URL=https://...] [-DMETA_SCREENSHOT_BASE_URL=https://...] -P metainfo.cmake
# Software centres fetch screenshots from the web, so AppStream accepts only web addresses for
# them: the screenshots are listed when the base address where docs/ is published is known.

function(doran_xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(required META_IN META_OUT DORAN_APP_ID META_VERSION)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "metainfo.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT DEFINED META_DEVELOPER_NAME OR META_DEVELOPER_NAME STREQUAL "")
  set(META_DEVELOPER_NAME "도란일기 팀")
endif()
if(NOT DEFINED META_PROJECT_LICENSE OR META_PROJECT_LICENSE STREQUAL "")
  set(META_PROJECT_LICENSE "LicenseRef-proprietary")
endif()
foreach(url_var META_HOMEPAGE_URL META_SCREENSHOT_BASE_URL)
  if(DEFINED ${url_var} AND NOT "${${url_var}}" STREQUAL "" AND NOT "${${url_var}}" MATCHES "^https?://[^/]+")
    message(FATAL_ERROR "${url_var} must be a web address (https://...), not \"${${url_var}}\"")
  endif()
endforeach()

doran_xml_escape(META_DEVELOPER_NAME "${META_DEVELOPER_NAME}")
doran_xml_escape(META_PROJECT_LICENSE "${META_PROJECT_LICENSE}")

set(META_URLS "")
if(META_HOMEPAGE_URL)
  doran_xml_escape(homepage "${META_HOMEPAGE_URL}")
  set(META_URLS "  <url type=\"homepage\">${homepage}</url>\n")
endif()

set(META_SCREENSHOTS "")
if(META_SCREENSHOT_BASE_URL)
  string(REGEX REPLACE "/+$" "" base "${META_SCREENSHOT_BASE_URL}")
  doran_xml_escape(base "${base}")
  # file|English caption|Korean caption, the first one being the default screenshot
  set(shots
    "main-window.png|Writing the day's note: feelings, a resolution, the day's learning, a photo and mood words|오늘의 기록: 감정, 성장다짐, 오늘의 배움, 사진과 감정 단어"
    "calendar.png|The month calendar marks the days that hold a note|기록이 있는 날에 분홍 동그라미가 그려진 달력"
    "statistics.png|The mood words of a period, ranked|기간별 감정 단어 순위"
    "pdf-page.png|One page of the A4 PDF report|A4 PDF 보고서의 한 쪽")
  set(META_SCREENSHOTS "  <screenshots>\n")
  set(kind " type=\"default\"")
  foreach(shot IN LISTS shots)
    string(REPLACE "|" ";" parts "${shot}")
    list(GET parts 0 file)
    list(GET parts 1 caption_en)
    list(GET parts 2 caption_ko)
    doran_xml_escape(caption_en "${caption_en}")
    string(APPEND META_SCREENSHOTS
      "    <screenshot${kind}>\n"
      "      <caption>${caption_en}</caption>\n"
      "      <caption xml:lang=\"ko\">${caption_ko}</caption>\n"
      "      <image>${base}/${file}</image>\n"
      "    </screenshot>\n")
    set(kind "")
  endforeach()
  string(APPEND META_SCREENSHOTS "  </screenshots>\n")
endif()

configure_file("${META_IN}" "${META_OUT}" @ONLY)
