#pragma once
// The simulated printer's memory behind the stand-ins of the makers' libraries: the documents a
// test gives it, one a line ("COO|date|CRZ|kind bits|text", the date as ddmmyyyy), chosen by
// range and kind and written as the files the libraries produce. Each stand-in compiles its own
// copy, so each library has its own memory, as each printer has.
#include <string>
#include <vector>

namespace simdll {

struct TDocumento {
    int COO = 0, CRZ = 0, Tipo = 0;
    std::string Data;  // yyyymmdd, so that it compares in order
    std::string Texto;
};

enum class TFaixa { Todos, Datas, CRZ, COO };

void DefineMemoria(const std::string& linhas);
// A date in any of the libraries' forms (ddmmyyyy, dd/mm/yyyy, ddmmyy) as yyyymmdd.
std::string DataOrdenavel(const std::string& data);
// The documents of the range whose kind shares a bit with the mask (0: every kind).
std::vector<TDocumento> Selecao(TFaixa faixa, const std::string& ini, const std::string& fim, int tipos);
// A heading line and the documents' texts, each ended by CR LF.
std::string Texto(const std::string& cabecalho, const std::vector<TDocumento>& docs);
// A binary image: a head and the documents' texts, each NUL-terminated.
std::string Imagem(const std::string& cabecalho, const std::vector<TDocumento>& docs);
bool Grava(const std::string& arquivo, const std::string& conteudo);
// The memory as a dump file that another library of the same maker reads back (LeDespejo).
std::string Despejo(const std::string& cabecalho);
bool LeDespejo(const std::string& arquivo, const std::string& cabecalho);

// The calls a stand-in got, "Name(args);" each.
void Registra(const std::string& chamada);
const std::string& Chamadas();
void LimpaChamadas();

}  // namespace simdll
