# Writes OUT: a C++ source holding each compiled catalog's bytes, so the desktop and the browser
# read the same catalogs without a file to find. LIST has a line CODE=NAME for each language,
# MO_DIR holds CODE.mo.
set(body "#include \"engine/i18n.h\"\n\nnamespace engine::i18n {\nnamespace {\n")
set(table "")
file(STRINGS "${LIST}" entries ENCODING UTF-8)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "=.*" "" lang "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" name "${entry}")
  file(READ "${MO_DIR}/${lang}.mo" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char k_${lang}[] = {\n${bytes}};\n")
  string(APPEND table "        {\"${lang}\", \"${name}\", k_${lang}, ${size}},\n")
endforeach()
string(APPEND body "}  // namespace\n\nconst std::vector<BuiltIn>& builtInCatalogs() {\n"
       "    static const std::vector<BuiltIn> all = {\n${table}    };\n    return all;\n}\n\n"
       "}  // namespace engine::i18n\n")
file(WRITE "${OUT}.tmp" "${body}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
