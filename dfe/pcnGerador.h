#pragma once
// Layout writer: groups and fields of an XML layout (and its TXT form), with
// the alerts of every value that breaks the layout's rules.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dfe/pcnAuxiliar.h"
#include "dfe/pcnConversao.h"
#include "platform/rtl/Classes.h"

namespace dfe {

// Alert texts of the writer.
inline constexpr const char* ERR_MSG_VAZIO = "Nenhum valor informado";
inline constexpr const char* ERR_MSG_MENOR = "Tamanho menor que o mínimo permitido";
inline constexpr const char* ERR_MSG_MAIOR = "Tamanho maior que o máximo permitido";
inline constexpr const char* ERR_MSG_INVALIDO = "Conteúdo inválido";

class TGeradorOpcoes {
public:
    char DecimalChar = '.';
    bool SomenteValidar = false;
    bool IdentarXML = false;
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    int TamanhoIdentacao = 3;
    bool SuprimirDecimais = false;
    bool TagVaziaNoFormatoResumido = true;
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    int FNivelIdentacao = 0;
};

class TGerador {
public:
    TGerador();
    virtual ~TGerador();
    TGerador(const TGerador&) = delete;
    TGerador& operator=(const TGerador&) = delete;

    std::string ArquivoFormatoXML;
    std::string ArquivoFormatoTXT;
    rtl::TStringList& LayoutArquivoTXT() { return *FLayoutArquivoTXT; }
    rtl::TStringList& ListaDeAlertas() { return *FListaDeAlertas; }
    const rtl::TStringList& ListaDeAlertas() const { return *FListaDeAlertas; }
    std::string FTagNivel;
    std::string IDNivel;
    TGeradorOpcoes& Opcoes() { return *FOpcoes; }
    std::string Prefixo;
    std::string FIgnorarTagNivel;
    std::string FIgnorarTagIdentacao;

    void wGrupo(const std::string& TAG, const std::string& ID = "", bool Identar = true);
    void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max, int ocorrencias,
                const Variant& valor, std::string_view Descricao = {}, bool ParseTextoXML = true,
                std::string_view Atributo = {});
    void wCampoCNPJCPF(const std::string& ID1, const std::string& ID2, const std::string& CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true);
    void wCampoCNPJ(const std::string& ID, const std::string& CNPJ, int cPais, bool obrigatorio);
    void wCampoCPF(const std::string& ID, const std::string& CPF, int cPais, bool obrigatorio);
    void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao, std::string_view Alerta);
    void wTexto(const std::string& Texto);
    void wGrupoNFSe(const std::string& TAG, const std::string& ID = "", bool Identar = true);
    void wCampoNFSe(TpcnTipoCampo Tipo, const std::string& ID, const std::string& TAG, int min, int max,
                    int ocorrencias, const Variant& valor, const std::string& Descricao = "",
                    bool ParseTextoXML = true, const std::string& Atributo = "");

    void gtNivel(const std::string& ID);
    void gtCampo(const std::string& Tag, const std::string& ConteudoProcessado);
    void gtAjustarRegistros(const std::string& ID);

    // Writes the XML or TXT text as one line in the 8-bit code page (ends with CR LF).
    bool SalvarArquivo(const std::string& CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao = fgXML);

private:
    std::string Identacao() const;
    // A Brazilian party's CNPJ or CPF, or the empty element of a foreign one.
    void wCampoDocumento(const std::string& ID, const std::string& TAG, const std::string& documento, int tamanho,
                         const std::string& Descricao, bool (*valido)(const std::string&), int cPais,
                         bool obrigatorio);

    // A "|a|b|" list of tag starts, split once for as long as its text stays the same.
    class TListaTags {
    public:
        bool Combina(const std::string& lista, std::string_view tag);

    private:
        std::string FTexto;
        std::vector<std::pair<size_t, size_t>> FEntradas;
    };
    TListaTags FListaNivel, FListaIdentacao;
    std::string FMarca;  // the closing level's start tag, made in place

    std::unique_ptr<rtl::TStringList> FLayoutArquivoTXT;
    std::unique_ptr<rtl::TStringList> FListaDeAlertas;
    std::unique_ptr<TGeradorOpcoes> FOpcoes;
};

}  // namespace dfe
