/*
 * Builds the XML request that voids a range of document numbers and reads a request or its reply
 * back from text. GerarXML derives ID from the fields, writes the elements through FGerador and
 * collects problems as alerts. Reading uses FLeitor for the request part, then a separate
 * TRetInutNFe for the reply, so one text can fill both. ObterNomeArquivo takes its name from ID,
 * so a build or a read must come first.
 */
#include "nfe/messages/pcnInutNFe.h"

#include "dfe/pcnAuxiliar.h"
#include "nfe/messages/pcnMensagem.h"
#include "platform/rtl/Classes.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

namespace {

// Zero-filled to `largura`; a longer number keeps its leftmost digits.
std::string Preenchido(int64_t valor, int largura) {
    const std::string s = std::to_string(valor);
    if (static_cast<int>(s.size()) >= largura) return s.substr(0, static_cast<size_t>(largura));
    return std::string(static_cast<size_t>(largura) - s.size(), '0') + s;
}

}  // namespace

TinutNFe::TinutNFe()
    : FLeitor(std::make_unique<TLeitor>()),
      FGerador(std::make_unique<TGerador>()),
      FRetInutNFe(std::make_unique<TRetInutNFe>()) {}
TinutNFe::~TinutNFe() = default;

// An alert does not stop the writing; it only turns the result to false at the end.
bool TinutNFe::GerarXML() {
    // With a 14-digit CNPJ the parts add up to 43 characters: 2+2+2+14+2+3+9+9. The year is padded
    // to four digits before its last two are taken, so 2024 and 24 both give "24".
    ID = "ID" + Preenchido(cUF, 2) + Preenchido(ano, 4).substr(2, 2) + ExtrairDigitos(CNPJ) +
         Preenchido(modelo, 2) + Preenchido(serie, 3) + Preenchido(nNFIni, 9) + Preenchido(nNFFin, 9);

    TGerador& g = *FGerador;
    AbrirRaiz(g, "inutNFe", Versao);
    g.wGrupo("infInut Id=\"" + ID + "\"");
    if (ID.size() < 43) g.wAlerta("DP04", "ID", "", "ID de inutilização inválido");

    g.wCampo(tcStr, "DP05", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
    g.wCampo(tcStr, "DP06", "xServ", 10, 10, 1, "INUTILIZAR", "Descrição do serviço");
    g.wCampo(tcInt, "DP07", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
    if (!ValidarCodigoUF(cUF)) g.wAlerta("DP07", "cUF", "Código do UF (Unidade da Federação)", ERR_MSG_INVALIDO);
    if (ano > 2000) ano -= 2000;
    g.wCampo(tcInt, "DP08", "ano", 2, 2, 1, ano, "Ano");
    const std::string cnpj = ExtrairDigitos(CNPJ);
    g.wCampo(tcStr, "DP09", "CNPJ", 14, 14, 1, cnpj, "CNPJ(MF)");
    if (!CNPJValido(cnpj)) g.wAlerta("DP09", "CNPJ", "CNPJ(MF)", ERR_MSG_INVALIDO);
    g.wCampo(tcInt, "DP10", "mod", 2, 2, 1, modelo, "Modelo");
    g.wCampo(tcInt, "DP11", "serie", 1, 3, 1, serie, "Série do Documento Fiscal");
    g.wCampo(tcInt, "DP12", "nNFIni", 1, 9, 1, nNFIni, "Numero inicial");
    g.wCampo(tcInt, "DP13", "nNFFin", 1, 9, 1, nNFFin, "Numero final");
    if (nNFFin < nNFIni)
        g.wAlerta("DP13", "nNFFin", "Numero final", "O numero final não pode ser menor que o inicial");
    g.wCampo(tcStr, "DP14", "xJust", 15, 255, 1, xJust, "Justificativa");
    g.wGrupo("/infInut");
    g.wGrupo("/inutNFe");
    return g.ListaDeAlertas().Count() == 0;
}

std::string TinutNFe::ObterNomeArquivo() const { return ExtrairDigitos(ID) + "-ped-inu.xml"; }

bool TinutNFe::LerXML(const std::string& CaminhoArquivo) {
    rtl::TStringList arquivo;
    arquivo.LoadFromFile(CaminhoArquivo);
    return LerXMLFromString(arquivo.Text());
}

bool TinutNFe::LerXMLFromString(const std::string& AXML) {
    TLeitor& l = *FLeitor;
    l.Arquivo = AXML;
    try {
        if (ExtrairRaiz(l, "infInut")) {
            ID = Atributo(l, "Id=");
            // Extracting inutNFe replaces the reader's current group, so infInut is saved and put
            // back to keep the field reads below inside it.
            const std::string infInut = l.Grupo;
            if (Extrair(l, 1, "inutNFe")) Versao = Atributo(l, "versao");
            l.Grupo = infInut;
            tpAmb = TpAmb(l);
            cUF = Int(l, "cUF");
            ano = Int(l, "ano");
            CNPJ = Str(l, "CNPJ");
            modelo = Int(l, "mod");
            serie = Int(l, "serie");
            nNFIni = Int(l, "nNFIni");
            nNFFin = Int(l, "nNFFin");
            xJust = Str(l, "xJust");
        }
    } catch (const std::exception&) {
        // What the reply reading below finds still counts.
    }

    TRetInutNFe ret;
    ret.Leitor().Arquivo = AXML;
    const bool ok = ret.LerXml();
    // An ID already held is kept along with tpAmb; the reply supplies both only while ID is empty.
    if (ID.empty()) {
        ID = ret.Id;
        tpAmb = ret.tpAmb;
    }
    // Copying value by value into the existing object keeps references handed out by RetInutNFe()
    // valid.
    TRetInutNFe& r = *FRetInutNFe;
    r.Id = ret.Id;
    r.tpAmb = ret.tpAmb;
    r.verAplic = ret.verAplic;
    r.cStat = ret.cStat;
    r.xMotivo = ret.xMotivo;
    r.cUF = ret.cUF;
    r.xJust = ret.xJust;
    r.ano = ret.ano;
    r.CNPJ = ret.CNPJ;
    r.Modelo = ret.Modelo;
    r.Serie = ret.Serie;
    r.nNFIni = ret.nNFIni;
    r.nNFFin = ret.nNFFin;
    r.dhRecbto = ret.dhRecbto;
    r.nProt = ret.nProt;
    // The result is that of the reply alone, whatever the request part gave.
    return ok;
}

}  // namespace nfe
