# Runs the layer check on small game trees: folders that share a layer may include each other,
# and every include that reaches upward, or out of the layers, or from the model into the engine
# fails with the file named.
# SCRIPT: the layer check; WORK: a scratch folder.
set(layers "model,low,menus+rewards,scenes")

# Each case: a name, the file to write under game/, the line it holds, and the words the check
# must print ("" where it must pass).
set(cases
  "peers|rewards/a.h|#include \"game/menus/b.h\"|"
  "peer back|menus/b.cpp|#include \"game/rewards/a.h\"|"
  "down|scenes/s.cpp|#include \"game/rewards/a.h\"|"
  "group up|rewards/a.cpp|#include \"game/scenes/s.h\"|rewards/a.cpp: rewards includes scenes, a layer above it"
  "into group|low/l.h|#include \"game/menus/b.h\"|low/l.h: low includes menus, a layer above it"
  "no layer|menus/c.cpp|#include \"game/extra/x.h\"|menus/c.cpp: includes game/extra, which is no layer"
  "model engine|model/m.cpp|#include \"engine/object.h\"|model/m.cpp: the model includes the engine")

set(failures "")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  list(GET parts 2 line)
  list(LENGTH parts n)
  set(expected "")
  if(n GREATER 3)
    list(GET parts 3 expected)
  endif()
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  foreach(folder model low menus rewards scenes)
    file(MAKE_DIRECTORY ${root}/${folder})
  endforeach()
  file(WRITE ${root}/${file} "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DLAYERS=${layers} -P ${SCRIPT}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0)
      list(APPEND failures "${name}: should pass, said: ${said}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND failures "${name}: should fail with \"${expected}\"")
  else()
    string(FIND "${said}" "${expected}" at)
    if(at EQUAL -1)
      list(APPEND failures "${name}: should say \"${expected}\", said: ${said}")
    endif()
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Layer check cases failed:\n  ${text}")
endif()
