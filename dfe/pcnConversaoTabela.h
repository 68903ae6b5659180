#pragma once
// Shared by the code units: writers and readers defined over constant tables
// of the including file.
#include "dfe/pcnConversao.h"

// std::string Funcao(Tipo): the text of the value in Textos, parallel to Valores.
#define BRIO_ESCRITOR(Funcao, Tipo, Textos, Valores) \
    std::string Funcao(Tipo t) { return EnumeradoToStr(t, Textos, Valores); }

// Tipo Funcao(bool& ok, const std::string&): the value of the code in Codigos.
#define BRIO_LEITOR(Funcao, Tipo, Codigos, Valores)              \
    Tipo Funcao(bool& ok, const std::string& s) {                \
        return StrToEnumerado(ok, s, Codigos, Valores);          \
    }

// <Nome>ToStr and StrTo<Nome> over k<Nome>Codigos and k<Nome>Valores.
#define BRIO_PAR_CODIGOS(Nome, Tipo)                                                \
    BRIO_ESCRITOR(Nome##ToStr, Tipo, k##Nome##Codigos, k##Nome##Valores)            \
    BRIO_LEITOR(StrTo##Nome, Tipo, k##Nome##Codigos, k##Nome##Valores)
