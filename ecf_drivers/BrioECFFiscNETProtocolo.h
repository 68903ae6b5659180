#pragma once
// FiscNET text protocol: the command being built, the reply parsed, the value forms and the end
// of a reply. No I/O here: the driver and the simulator share it.
#include <cstdint>
#include <string>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

class TBrioECFFiscNETComando {
public:
    // Starts a new command: next sequence (1..250), name trimmed, no time-out, no parameters.
    void SetNomeComando(const std::string& Nome);
    const std::string& NomeComando() const { return fsNomeComando; }
    int TimeOut() const { return fsTimeOut; }
    void SetTimeOut(int Segundos) { fsTimeOut = Segundos; }
    uint8_t Cont() const { return fsCont; }
    // The frame "{" seq ";" name ";" params ";" length "}".
    std::string Comando() const;
    rtl::TStringList& Params() { return fsParams; }
    const rtl::TStringList& Params() const { return fsParams; }

    void AddParamString(const std::string& ParamName, const std::string& AString);
    void AddParamDouble(const std::string& ParamName, double ADouble);
    void AddParamInteger(const std::string& ParamName, int32_t AInteger);
    void AddParamBool(const std::string& ParamName, bool ABool);
    // A time for Tipo "T" or "H", else a date.
    void AddParamDateTime(const std::string& ParamName, rtl::TDateTime ADateTime, char Tipo = 'D');

private:
    std::string fsNomeComando;
    rtl::TStringList fsParams;
    uint8_t fsCont = 0;
    int fsTimeOut = 0;
};

class TBrioECFFiscNETResposta {
public:
    // Clears and parses; raises EBrioECFErro on a bad sequence or return code field.
    void SetResposta(const std::string& Resposta);
    const std::string& Resposta() const { return fsResposta; }
    uint8_t Cont() const { return fsCont; }
    int CodRetorno() const { return fsCodRetorno; }
    int Tamanho() const { return fsTamanho; }
    const rtl::TStringList& Params() const { return fsParams; }
    // The value of a reply parameter; empty when missing.
    std::string Param(const std::string& Nome) const { return fsParams.Values(Nome); }

private:
    rtl::TStringList fsParams;
    uint8_t fsCont = 0;
    int fsCodRetorno = 0;
    int fsTamanho = 0;
    std::string fsResposta;
};

namespace fiscnet {

// The escaped body of a text value (without the quotes).
std::string EscapaTexto(const std::string& Texto);
// Backslash-x escapes with two hexadecimal digits back to their bytes.
std::string DesescapaTexto(const std::string& Texto);
// Rounded to 4 places (ties to even), shortest form, "," as decimal separator.
std::string FormataDecimal(double Valor);
// Last byte "}" and at least 3 ";".
bool RespostaCompleta(const std::string& Retorno);
// The detail of a failed reply ("Erro: code - NomeErro LF Circunstancia"); empty for success.
std::string DetalheErro(const TBrioECFFiscNETResposta& Resposta);
// Money text of the printer: "." dropped, "," or "." as separator; 0 when not a number.
double LeMoeda(const std::string& Valor);

}  // namespace fiscnet
}  // namespace ecf
