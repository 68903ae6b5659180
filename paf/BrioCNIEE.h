#pragma once
// TBrioCNIEE: the national table of fiscal-printer brands, models and
// versions ("Tabela_CNIEE.bin", 192-byte records): reading, lookup, export.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "paf/BrioHTTP.h"
#include "paf/BrioPAFLista.h"
#include "platform/rtl/SysUtils.h"

namespace paf {

class EBrioCNIEE : public rtl::Exception {
    using rtl::Exception::Exception;
};

enum class TBrioCNIEEExporta { exTXT, exCSV, exDSV, exXML, exHTML };

class TBrioCNIEERegistro {
public:
    std::string CodMarca, CodModelo, CodVersao, TipoECF, DescrMarca, DescrModelo, Versao;
    int32_t QtLacresSL = 0;
    int32_t QtLacresFab = 0;
    std::string TemMFD, TemLacreMFD, AtoAprovacao, AtoRegistro, FormatoNumFabricacao;
};

class TBrioCNIEERegistros : public TBrioPAFLista<TBrioCNIEERegistro> {};

class TBrioCNIEE : public TBrioHTTP {
public:
    static constexpr int kTamRegistro = 192;

    std::string Arquivo;
    std::string URLDownload;  // the state treasury's address of the table (a setting)
    const std::string& VersaoArquivo() const { return fsVersaoArquivo; }
    TBrioCNIEERegistros& Cadastros() { return fsCadastros; }

    bool DownloadTabela();
    bool AbrirTabela();
    // The first row of that brand, model and version; nullptr when none.
    TBrioCNIEERegistro* BuscarECF(const std::string& AMarca, const std::string& AModelo,
                                  const std::string& AVersaoSB, bool RemoveEspacos = false);
    void Exportar(const std::string& AArquivo, TBrioCNIEEExporta ATipo);
    void Exportar(const std::string& AArquivo, const std::string& ADelimitador);

private:
    void AbrirSeVazia();
    std::string Delimitado(const std::string& Delimitador, bool Aspas);
    std::string fsVersaoArquivo;
    TBrioCNIEERegistros fsCadastros;
};

}  // namespace paf
