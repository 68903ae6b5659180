#pragma once
// The simulated printer's memory behind the stand-ins of the makers' libraries: the documents a
// test gives it, one a line ("COO|date|CRZ|kind bits|text", the date as ddmmyyyy), chosen by
// range and kind and written as the files the libraries produce. Each stand-in compiles its own
// copy, so each library has its own memory, as each printer has.
#include <cstddef>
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

// Outputs scripted by a test or a fuzz target, which the entry points take in order instead of
// their own: the code the call returns and the bytes it writes into its buffer or its file. Given
// as bytes, per output: the code (a signed byte), a flag byte (bit 0: the call writes the text;
// else it writes nothing) and a length byte followed by the text. Once the list runs out, each
// call fails (-1, nothing written) until the list is cleared (no bytes).
struct TSaida {
    int Codigo = -1;
    bool Escreve = false;
    std::string Texto;
};
void DefineSaidas(const unsigned char* dados, size_t tamanho);
bool Roteiro();  // a list is set: the calls take their outputs from it
TSaida ProximaSaida();
// The next output of a call that writes a file (replaced; left as it is when the output writes
// nothing) or that fills a buffer of `tamanho` bytes (the text cut to it, ended by NUL only when
// shorter, as a library may fill it whole); each returns the output's code.
int SaidaArquivo(const std::string& arquivo);
int SaidaBuffer(char* buffer, size_t tamanho);

// The calls a stand-in got, "Name(args);" each.
void Registra(const std::string& chamada);
const std::string& Chamadas();
void LimpaChamadas();

}  // namespace simdll
