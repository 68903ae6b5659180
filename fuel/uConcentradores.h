#pragma once
// The pump controllers' libraries: COMPANYTEC.DLL and ControlTech32.dll bound
// by name, and the decoders of the records and texts they fill.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dll/Dll.h"
#include "platform/rtl/SysUtils.h"

// Record sizes of LeAbastecimento and LeAbastecimentoFid2.
constexpr int kTamRegistroAbastecimento = 136;
constexpr int kTamRegistroAbastecimentoFid = 168;

// One dispensing as COMPANYTEC.DLL fills it.
struct TDadosAbastecimentoCBC {
    bool Valido = false;  // the flag byte: the record holds a dispensing
    double ValorTotal = 0;
    double Litros = 0;
    double PrecoUnit = 0;
    std::string Bico;  // concentrator number of the nozzle
    std::string Data;  // "dd/mm/yyyy"
    std::string Hora;
    double Encerrante = 0;  // totalizer at the end of the dispensing
};
// Decodes a TRegistroAbastecimento (fid false) or a TRegistroAbastecimentoFid.
TDadosAbastecimentoCBC DecodificaRegistroAbastecimento(const uint8_t* registro, bool fid);

class TCompanytec {
public:
    static constexpr const char* kNomeBiblioteca = "COMPANYTEC.DLL";
    void Carregar();  // dll::EDllErro when the library or an entry point is missing
    bool Carregada() const { return FLib.Carregada(); }
    void Descarregar() { FLib.Descarregar(); }

    bool InicializaSerial(int porta);
    bool InicializaSocket(const std::string& endereco);
    bool Comunica();
    bool SocketOpen();
    TDadosAbastecimentoCBC LeAbastecimento();
    TDadosAbastecimentoCBC LeAbastecimentoFid2();
    // The reply (8-bit text of at most 255 characters on the wire).
    std::string LeSTEncerrante(const std::string& modo, const std::string& bico);
    void AlteraPreco(const std::string& bico, double preco, int casas);
    void FechaSerial();
    void FechaSocket();

private:
    void ExigeCarregada() const;
    dll::TBiblioteca FLib;
};

// One dispensing text of ControlTech32.dll's GetAbastecimento.
struct TDadosAbastecimentoCT {
    bool Abastecimento = false;  // position 1 "o"
    bool Pendente = false;       // position 6 "A": neither recorded nor deleted
    int Registro = 0;            // for ApagaAbastecimento
    rtl::TDateTime DataHora = 0;
    double PrecoUnit = 0;
    double Litros = 0;
    double ValorTotal = 0;
    double Encerrante = 0;
};
// rtl::EConvertError when the text is too short or a field is not a number.
TDadosAbastecimentoCT DecodificaAbastecimentoCT(const std::string& texto);
// The eight two-character nozzle codes of a TConfigPosicao ("00" empty).
std::vector<std::string> DecodificaConfigPosicao(const std::string& texto);
// State letter ("A" while dispensing) and the number of dispensings held.
struct TStatusBicoCT {
    char Estado = ' ';
    int Abastecimentos = 0;
};
TStatusBicoCT DecodificaStatusBico(const std::string& texto);

class TControlTech32 {
public:
    static constexpr const char* kNomeBiblioteca = "ControlTech32.dll";
    void Carregar();
    bool Carregada() const { return FLib.Carregada(); }
    void Descarregar() { FLib.Descarregar(); }

    int InicializaCom(int serial, const std::string& host, int ip);
    int FinalizaCom();
    int StatusCom();
    int CommBusy();
    int SetLog(int nivel);
    int GetTensoes(std::string& tensoes);
    int GetConfig(int posicao, int lado, std::string& config);
    int GetStatusBico(int bico, std::string& status);
    int GetDisplay(int bico, std::string& display);
    int GetAbastecimento(std::string& abastecimento);
    int ApagaAbastecimento(int registro);
    int AutorizaAbastecimento(int bico);
    int AlteraPreco(int bico, const std::string& preco);

private:
    void ExigeCarregada() const;
    dll::TBiblioteca FLib;
};
