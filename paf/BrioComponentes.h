#pragma once
// The components of the component data module that the till hosts but does
// not drive (mail, CF-e-SAT with its receipts and thermal printer, CT-e,
// NFS-e with its printed document, bank slip with its report, amount in
// words) and the NCM list of the product form. Each keeps the settings its
// owner gives it; only the NCM list has an operation of its own.
#include <string>
#include <vector>

#include "dfe/BrioDFeSSL.h"

namespace paf {

// NCM codes of the federal revenue's list.
class TBrioNCMs {
public:
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    std::string UrlConsulta;
    // Codes loaded into the list (empty until a list is loaded).
    std::vector<std::string> NCMs;
    // An NCM code has eight digits; with a list loaded it must be in it.
    bool Validar(const std::string& NCM) const;
};

class TBrioMail {
public:
    std::string Host;
    std::string Port;
    bool SetSSL = false;
    bool SetTLS = false;
    int Attempts = 1;
    std::string DefaultCharset;
};

// Settings shared by the DF-e components the till does not drive.
struct TBrioDFeConfiguracaoMinima {
    dfe::TSSLLib SSLLib = dfe::libNone;
    std::string FormatoAlerta;
    std::string UF;
    int AguardarConsultaRet = 0;
    std::string QuebradeLinha;
};

class TBrioCTe : public TBrioDFeConfiguracaoMinima {};
class TBrioNFSe : public TBrioDFeConfiguracaoMinima {};

class TBrioSAT {
public:
    std::string NomeDLL;
    double VersaoDadosEnt = 0.07;
};

class TBrioPosPrinter {
public:
    std::string Porta;
    int Colunas = 48;
};

// A printed document bound to its component (SAT receipts, NFS-e, bank slip).
class TBrioDocumentoImpresso {
public:
    bool MostrarPreview = true;
    std::string MascaraQuantidade = "###,##0.000";
    std::string MascaraValor = "###,###,##0.00";
};

class TBrioBoleto {
public:
    std::string Banco;
};

class TBrioExtenso {
public:
    std::string StrMoeda = "Real";
    std::string StrMoedas = "Reais";
    std::string StrCentavo = "Centavo";
    std::string StrCentavos = "Centavos";
};

}  // namespace paf
