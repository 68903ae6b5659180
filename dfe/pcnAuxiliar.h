#pragma once
// Layout helpers: the value type of fields, states, access key, code checks,
// text helpers and the UTC offset written in date-times.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

namespace dfe {

// The value of a layout field: empty, integer, floating, date-time, text or flag.
class Variant {
public:
    enum TVarType { varEmpty, varInteger, varDouble, varDate, varString, varBoolean };

    Variant() = default;
    Variant(int v) : FType(varInteger), FInt(v) {}
    Variant(unsigned v) : FType(varInteger), FInt(v) {}
    Variant(long v) : FType(varInteger), FInt(v) {}
    Variant(long long v) : FType(varInteger), FInt(v) {}
    Variant(unsigned long v) : FType(varInteger), FInt(static_cast<int64_t>(v)) {}
    Variant(unsigned long long v) : FType(varInteger), FInt(static_cast<int64_t>(v)) {}
    Variant(double v) : FType(varDouble), FFloat(v) {}
    Variant(rtl::Currency v) : FType(varDouble), FFloat(v.ToDouble()) {}
    Variant(bool v) : FType(varBoolean), FInt(v ? 1 : 0) {}
    Variant(char v) : FType(varString), FStr(1, v) {}  // a character is a one-letter text
    Variant(const char* v) : FType(varString), FStr(v ? v : "") {}
    Variant(std::string v) : FType(varString), FStr(std::move(v)) {}
    Variant(std::string_view v) : FType(varString), FStr(v) {}
    static Variant FromDateTime(rtl::TDateTime v);

    TVarType VarType() const { return FType; }
    bool IsEmpty() const { return FType == varEmpty; }
    // Text of the value: numbers as FloatToStr/IntToStr, dates as DateTimeToStr.
    std::string AsString() const;
    // The text held, without a copy; nullptr when the value is not a text.
    const std::string* Texto() const { return FType == varString ? &FStr : nullptr; }
    // Number of the value; a text that is no number raises EConvertError.
    double AsFloat() const;
    int64_t AsInteger() const;
    // Date-time of the value; a text that is no date raises EConvertError.
    rtl::TDateTime AsDateTime() const;
    bool AsBoolean() const;

    bool operator==(const Variant& other) const;

private:
    TVarType FType = varEmpty;
    int64_t FInt = 0;
    double FFloat = 0;
    std::string FStr;
};

std::string VarToStr(const Variant& v);

// ---- States ----
std::string CodigoParaUF(int codigo);
int UFParaCodigo(const std::string& UF);
bool ValidarCodigoUF(int codigo);
bool ValidarSiglaUF(const std::string& UF);

// ---- Text and numbers ----
std::string ZerosAEsquerda(int64_t valor, int tamanho);
std::string FormatarDataHoraXML(rtl::TDateTime dataHora);
std::string AjustarNumeroEndereco(bool ajustar, const std::string& numero);
std::string FiltrarTextoXML(bool RetirarEspacos, const std::string& texto, bool RetirarAcentos = true,
                            bool trocarQuebras = true);
// The same, giving the text itself back when it needs no change.
std::string FiltrarTextoXML(bool RetirarEspacos, std::string&& texto, bool RetirarAcentos = true,
                            bool trocarQuebras = true);
Variant IIf(bool condicao, const Variant& verdadeiro, const Variant& falso);
std::string ExtrairDigitos(std::string_view texto);
bool EhNumero(std::string_view texto);
std::string ExtrairConteudoEntre(const std::string& texto, const std::string& inicio, const std::string& fim);
std::string FormatarNumeroDocumento(const std::string& numero);
std::string FormatarNumeroQuinzeDigitos(const std::string& numero);
std::string FormatarChaveAcesso(const std::string& chave);

// ---- Access key ----
// codigoNumerico 0: drawn at random; -1: derived from nNF; -2: zero.
bool GerarChaveAcesso(std::string& chave, int cUF, int64_t codigoNumerico, const std::string& CNPJ,
                      rtl::TDateTime dEmi, int tpEmis, int64_t nNF, int serie, int modelo);
// The key of the layouts before 2.00: no emission type, a 9-digit numeric code.
bool GerarChaveAcessoSemTipoEmissao(std::string& chave, int cUF, int64_t codigoNumerico, const std::string& CNPJ,
                                    rtl::TDateTime dEmi, int64_t nNF, int serie, int modelo);
int GerarCodigoNumerico(int64_t numeroDoc);
bool DigitoModulo11Chave(int& digito, const std::string& chave);
bool ValidarChave(const std::string& chave);
int ExtrairCodigoNumericoChave(const std::string& chave, double versao);  // EConvertError
int ExtrairDigitoChave(const std::string& chave);                          // EConvertError
std::string ExtrairModeloChave(const std::string& chave);
int ExtrairCodigoUFChave(const std::string& chave);

// ---- Layout codes ----
bool ValidarAAMM(const std::string& AAMM);
bool CNPJValido(const std::string& CNPJ);
bool CPFValido(const std::string& CPF);
bool IEValida(const std::string& IE, const std::string& UF);
bool ValidarModeloRefNF(int modelo, double versao);
bool ValidarMunicipio(int64_t codigo);
int ValidarCodigoPais(int64_t codigo);  // 1 listed, 0 check digit right, -1 wrong
bool ValidarListaServicos(int item);
bool ValidarISUF(const std::string& ISUF);
bool ValidarNumeroDI(const std::string& DI);
bool ValidarNumeroDIAno(const std::string& DI);
bool ValidarNumeroRE(const std::string& RE);
bool ValidarNumeroDrawback(const std::string& numero);
bool ValidarNumeroRECOPI(const std::string& numero);
bool ValidarNVE(const std::string& NVE);

// ---- Time zone ----
enum TTimeZoneModoDeteccao { tzSistema, tzPCN, tzManual };

class TTimeZoneConf {
public:
    TTimeZoneModoDeteccao ModoDeteccao() const { return FModoDeteccao; }
    void SetModoDeteccao(TTimeZoneModoDeteccao modo);
    const std::string& TimeZoneStr() const { return FTimeZoneStr; }
    // In tzManual checks the text ("-03:00") and raises rtl::Exception on a bad one.
    void SetTimeZoneStr(const std::string& valor);
    void Assign(const TTimeZoneConf& source);

private:
    TTimeZoneModoDeteccao FModoDeteccao = tzSistema;
    std::string FTimeZoneStr;
};

TTimeZoneConf& TimeZoneConf();
std::string ObterFusoHorarioUF(const std::string& UF, rtl::TDateTime dataHora);
std::string ObterFusoHorarioSistema();
// The state's own offset at that moment (its zone and summer time), whatever the setting.
std::string ObterFusoHorarioPCN(const std::string& UF, rtl::TDateTime dataHora);
// The machine's offset from UTC at that local moment, in minutes.
int MinutosFusoSistema(rtl::TDateTime dataHora);
bool EhHorarioDeVerao(const std::string& UF, rtl::TDateTime dataHora);
rtl::TDateTime CalcularPascoa(int ano);
rtl::TDateTime CalcularCarnaval(int ano);
rtl::TDateTime InicioVerao(int ano);
rtl::TDateTime FimVerao(int ano);

}  // namespace dfe
