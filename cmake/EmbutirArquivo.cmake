# cmake -DENTRADA=<file> -DSAIDA=<file.cpp> -DSIMBOLO=<name> -P EmbutirArquivo.cmake
#   Writes the bytes of ENTRADA as nfe::SIMBOLO[] and nfe::SIMBOLOTamanho.
file(READ ${ENTRADA} hex HEX)
file(SIZE ${ENTRADA} tamanho)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${SAIDA} "// Generated from ${ENTRADA}; do not edit.\nnamespace nfe {\nextern const unsigned char ${SIMBOLO}[];\nextern const unsigned long ${SIMBOLO}Tamanho;\nconst unsigned char ${SIMBOLO}[] = {\n${bytes}0x00};\nconst unsigned long ${SIMBOLO}Tamanho = ${tamanho};\n}  // namespace nfe\n")
