#!/usr/bin/env python3
"""Writes nfe/services/BrioNFeServicos.ini, the built-in NF-e services table.

The sections and keys are fixed here; each URL is the address that the authority
published for that service in the 3.10 era (the public data given as the first
argument: a folder with wsnfe_3.10_mod55.xml, wsnfe_3.10_mod65.xml,
wsnfe_4.00_mod55.xml, wsnfe_4.00_mod65.xml and uri_consulta_nfce.json).

Every key is written. One whose 3.10 address was not published takes the
authority's published host with the path of that service: the fixed path of the
shared authorities (PATHS), the path the state gives its other services (its
3.10 authorisation address with the service's own name, or its 4.00 address
without the version), or the fixed path of the state's NFC-e page (PAGINAS).
The NFC-e consultation pages carry the fixed paths of CONSULTA on a published host.

    scripts/gerar_servicos_nfe.py ../shared/oracles/nfe-endpoints > nfe/services/BrioNFeServicos.ini
"""
import json
import os
import sys
import xml.etree.ElementTree as ET

UFS = "AC AL AP AM BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO".split()

F = ["RecepcaoEvento_1.00", "NfeRecepcao_2.00", "NfeRetRecepcao_2.00", "NfeInutilizacao_2.00",
     "NfeInutilizacao_3.10", "NfeConsultaProtocolo_2.00", "NfeConsultaProtocolo_3.10", "NfeStatusServico_2.00",
     "NfeStatusServico_3.10", "NfeConsultaCadastro_2.00", "NfeConsultaCadastro_3.10", "NfeAutorizacao_3.10",
     "NFeRetAutorizacao_3.10"]
R = ["NfeAutorizacao_3.10", "NFeRetAutorizacao_3.10", "NfeInutilizacao_2.00", "NfeInutilizacao_3.10",
     "NfeConsultaProtocolo_2.00", "NfeConsultaProtocolo_3.10", "NfeStatusServico_2.00", "NfeStatusServico_3.10",
     "RecepcaoEvento_1.00", "NfeConsultaCadastro_2.00"]
N = ["NfeAutorizacao_3.10", "NFeRetAutorizacao_3.10", "NfeInutilizacao_3.10", "NfeConsultaProtocolo_3.10",
     "NfeStatusServico_3.10", "RecepcaoEvento_1.00"]
Q = ["URL-QRCode", "URL-ConsultaNFCe"]


def sem(lista, *tirar):
    return [k for k in lista if k not in tirar]


def nfe_chaves(uf, amb):
    """Keys of the NF-e section of a place in an environment ("P" or "H")."""
    svrs = {"Usar": "NFe_SVRS_" + amb}
    svan = {"Usar": "NFe_SVAN_" + amb}
    if uf in "AC AL AP DF PB RJ RN RO RR SC SE TO".split():
        return svrs, []
    if uf == "ES":
        return svrs, ["NfeConsultaCadastro_2.00"]
    if uf in ("PA", "PI"):
        return svan, []
    if uf == "MA":
        return svan, ["NfeConsultaCadastro_2.0" if amb == "H" else "NfeConsultaCadastro_2.00"]
    if uf in ("AM", "GO"):
        return {}, F
    if uf == "CE":
        return {}, F + ["NfeDownloadNF_1.00"]
    if uf in ("BA", "SP", "MS"):
        k = sem(F, "NfeConsultaCadastro_3.10")
        if uf == "SP" and amb == "H":
            k = ["NFeAutorizacao_3.10" if x == "NfeAutorizacao_3.10" else x for x in k]
        return {}, k
    if uf == "MG":
        if amb == "H":
            return {}, F
        return {}, sem(F, "NfeInutilizacao_3.10", "NfeConsultaProtocolo_3.10", "NfeStatusServico_3.10",
                       "NfeConsultaCadastro_3.10")
    if uf == "MT":
        k = sem(F, "NfeConsultaCadastro_3.10")
        if amb == "H":
            k = sem(k, "NfeInutilizacao_3.10", "NfeConsultaProtocolo_3.10", "NfeStatusServico_3.10")
        return {}, k
    if uf == "PE":
        return {}, (F if amb == "P" else sem(F, "NfeConsultaCadastro_2.00", "NfeConsultaCadastro_3.10"))
    if uf == "PR":
        return {}, ["RecepcaoEvento_1.00", "NfeInutilizacao_3.10", "NfeConsultaProtocolo_3.10",
                    "NfeStatusServico_3.10", "NfeConsultaCadastro_2.00", "NfeAutorizacao_3.10",
                    "NFeRetAutorizacao_3.10"]
    if uf in ("RS", "SVRS"):
        return {}, R
    if uf == "SVAN":
        return {}, sem(F, "NfeConsultaCadastro_2.00", "NfeConsultaCadastro_3.10") + ["NfeDownloadNF_1.00"]
    if uf == "SVC-AN":
        return {}, ["RecepcaoEvento_1.00", "NfeRecepcao_2.00", "NfeRetRecepcao_2.00", "NfeConsultaProtocolo_2.00",
                    "NfeConsultaProtocolo_3.10", "NfeStatusServico_2.00", "NfeStatusServico_3.10",
                    "NfeAutorizacao_3.10", "NFeRetAutorizacao_3.10"]
    if uf == "SVC-RS":
        return {}, N
    if uf == "AN":
        return {}, ["RecepcaoEvento_1.00", "NFeDistribuicaoDFe_1.00", "NfeConsultaDest_1.01", "NfeDownloadNF_1.00"]
    raise ValueError(uf)


def nfce_chaves(uf, amb):
    svrs = {"Usar": "NFCe_SVRS_" + amb}
    if uf in "AC AL AP BA DF MA PA PB RJ RN RO RR".split():
        return svrs, Q
    if uf in ("PI", "SE"):
        return svrs, ["URL-QRCode"]
    if uf == "ES":
        return svrs, (Q if amb == "H" else [])
    if uf in ("SC", "TO"):
        return svrs, []
    if uf == "AM":
        return {}, N + ["NfeRecepcao_3.10", "NfeRetRecepcao_3.10", "AdministrarCSCNFCe_1.00"] + Q
    if uf == "CE":
        return {}, (N + ["NfeConsultaCadastro_3.10"] + Q if amb == "H" else [])
    if uf == "GO":
        return {}, F + ["AdministrarCSCNFCe_1.00"] + Q
    if uf in ("MG", "SVAN"):
        return {}, []
    if uf == "MS":
        return {}, N + ["NfeConsultaCadastro_3.10"] + Q
    if uf in ("MT", "PR", "RS"):
        return {}, N + Q
    if uf == "PE":
        return {}, ["NfeAutorizacao_3.10", "NfeRetAutorizacao_3.10", "NfeCancelamento_3.10", "NfeInutilizacao_3.10",
                    "NfeStatusServico_3.10", "NfeConsultaNF_3.10", "NfeConsultaCadastro_3.10",
                    "RecepcaoEvento_3.10"] + Q
    if uf == "SP":
        return {}, N + ["NfeConsultaCadastro_3.10", "EventoEPEC_1.00"] + Q
    if uf == "SVRS":
        return {}, N
    raise ValueError(uf)


# Paths of the shared authorities' services, by the group of sections that use them.
PATHS = {
    "SVRS": {"NfeAutorizacao": "/ws/NfeAutorizacao/NFeAutorizacao.asmx",
             "NFeRetAutorizacao": "/ws/NfeRetAutorizacao/NFeRetAutorizacao.asmx",
             "NfeInutilizacao": "/ws/nfeinutilizacao/nfeinutilizacao2.asmx",
             "NfeConsultaProtocolo": "/ws/NfeConsulta/NfeConsulta2.asmx",
             "NfeStatusServico": "/ws/NfeStatusServico/NfeStatusServico2.asmx",
             "RecepcaoEvento": "/ws/recepcaoevento/recepcaoevento.asmx",
             "NfeConsultaCadastro": "/ws/cadconsultacadastro/cadconsultacadastro2.asmx"},
    "SVAN": {"RecepcaoEvento": "/RecepcaoEvento/RecepcaoEvento.asmx",
             "NfeRecepcao": "/NfeRecepcao2/NfeRecepcao2.asmx",
             "NfeRetRecepcao": "/NfeRetRecepcao2/NfeRetRecepcao2.asmx",
             "NfeInutilizacao": "/NfeInutilizacao2/NfeInutilizacao2.asmx",
             "NfeConsultaProtocolo": "/NfeConsulta2/NfeConsulta2.asmx",
             "NfeStatusServico": "/NfeStatusServico2/NfeStatusServico2.asmx",
             "NfeDownloadNF": "/NfeDownloadNF/NfeDownloadNF.asmx",
             "NfeAutorizacao": "/NfeAutorizacao/NfeAutorizacao.asmx",
             "NFeRetAutorizacao": "/NfeRetAutorizacao/NfeRetAutorizacao.asmx",
             "NFeDistribuicaoDFe": "/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx",
             "NfeConsultaDest": "/NFeConsultaDest/NFeConsultaDest.asmx"},
}
GRUPO = {"SVRS": "SVRS", "SVC-RS": "SVRS", "SVAN": "SVAN", "SVC-AN": "SVAN", "AN": "SVAN"}
# The registry of the states served by SVRS and SVAN for NF-e is answered by SVRS.
CADASTRO_SVRS = ("ES", "MA")
# A state's own name for a service in the path of its endpoints.
SEGMENTO = {"NfeRecepcao": "NfeRecepcao2", "NfeRetRecepcao": "NfeRetRecepcao2", "NfeCancelamento": "NfeCancelamento2",
            "NfeConsultaNF": "NfeConsulta2", "NfeConsultaProtocolo": "NfeConsulta2",
            "NfeInutilizacao": "NfeInutilizacao2", "NfeStatusServico": "NfeStatusServico2",
            "RecepcaoEvento": "RecepcaoEvento", "NfeAutorizacao": "NfeAutorizacao",
            "NFeRetAutorizacao": "NfeRetAutorizacao", "NfeRetAutorizacao": "NfeRetAutorizacao"}
# The NFC-e QR-code pages whose 3.10 address was not published: scheme and path per environment.
PAGINAS = {"PI": {"P": ("http", "/nfceweb/consultarNFCe.jsf"), "H": ("http", "/nfceweb-homologacao/consultarNFCe.jsf")},
           "RR": {"P": ("https", "/nfce/servlet/qrcode"), "H": ("http", "/nfce/servlet/qrcode")},
           "MS": {"P": ("http", "/nfce/qrcode"), "H": ("http", "/nfce/qrcode")}}


# The NFC-e consultation page of each state: scheme and path per environment (None: the host alone).
def _ambos(esquema, caminho):
    return {"P": (esquema, caminho), "H": (esquema, caminho)}


CONSULTA = {"AC": _ambos("http", "/nfce/"), "AL": _ambos("http", "/consultaNFCe.htm"),
            "AP": {"P": ("https", "/sate/seg/SEGf_AcessarFuncao.jsp?cdFuncao=FIS_1261"),
                   "H": ("https", "/sate1/seg/SEGf_AcessarFuncao.jsp?cdFuncao=FIS_1261")},
            "AM": _ambos("http", "/nfceweb/formConsulta.do"), "BA": _ambos("http", "/servicos/nfce/default.aspx"),
            "CE": {"H": ("http", "/pages/consultaChaveAcesso.jsf")}, "DF": _ambos("http", "/nfce"),
            "ES": {"H": ("http", "/ConsultaNFCe")}, "GO": _ambos("http", "/nfeweb/jsp/ConsultaDANFENFCe.jsf"),
            "MA": _ambos("http", "/portal/consultaNFe.do"), "MS": _ambos("http", "/nfce"),
            "MT": _ambos("http", "/nfce/consultanfce"),
            "PA": {"P": ("https", "/portal/view/consultas/nfce/consultanfce.seam"),
                   "H": ("https", "/portal-homologacao/view/consultas/nfce/consultanfce.seam")},
            "PB": {"P": ("http", "/nfce"), "H": ("http", "/nfcehom")}, "PE": _ambos("http", "/nfce-web/consultarNFCe"),
            "PR": _ambos("http", "/"), "RJ": _ambos("http", "/consulta"),
            "RN": _ambos("http", "/portalDFE/NFCe/ConsultaNFCe.aspx"),
            "RO": {"P": ("http", None), "H": ("http", "/consultaAmbHomologacao.jsp")},
            "RS": _ambos("https", "/NFE/NFE-NFC.aspx"),
            "RR": {"P": ("https", "/nfce/servlet/wp_consulta_nfce"), "H": ("http", "/nfce/servlet/wp_consulta_nfce")},
            "SP": _ambos("https", "/NFCeConsultaPublica/Paginas/ConsultaPublica.aspx")}
# The scheme of each state's QR-code page where the published address has another one.
ESQUEMA_QRCODE = {"GO": "http"}


def primeiro_segmento(caminho):
    return caminho.split("?", 1)[0].strip("/").split("/", 1)[0].lower()


def caminho_de(url):
    resto = url.split("://", 1)[1]
    return "/" + resto.split("/", 1)[1] if "/" in resto else "/"


def host(url):
    """Scheme-less host (with port) of an address."""
    return url.split("://", 1)[1].split("/", 1)[0]


def com_servico(base, servico):
    """The address of another service of the state: its authorisation address with the service's name."""
    nome = SEGMENTO[servico]
    if nome == "NfeAutorizacao":
        return base
    antes, sep, resto = base.partition("://")
    partes = resto.split("/")
    for i in range(1, len(partes)):
        p = partes[i]
        j = p.lower().find("nfeautorizacao")
        if j >= 0:
            trocado = nome.lower() if p[j:j + 14].islower() else nome
            partes[i] = p[:j] + trocado + p[j + 14:]
    return antes + sep + "/".join(partes)


# Our service names against the element names of the published data.
NOMES = {"nferetautorizacao": "NfeRetAutorizacao", "administrarcscnfce": "CscNFCe", "eventoepec": "RecepcaoEPEC",
         "nfedistribuicaodfe": "NfeDistribuicaoDFe", "nfeconsultanf": "NfeConsultaProtocolo",
         "nfecancelamento": None}
SIGLAS = {"SVC-AN": "SVCAN", "SVC-RS": "SVCRS"}


def carregar(arquivo):
    tabela = {}
    for uf in ET.parse(arquivo).getroot().findall("UF"):
        sigla = uf.find("sigla").text.strip()
        for amb, letra in (("homologacao", "H"), ("producao", "P")):
            e = uf.find(amb)
            if e is None:
                continue
            for s in e:
                url = (s.text or "").strip()
                if url:
                    tabela.setdefault((sigla, letra), {}).setdefault(s.tag.lower(), url)
    return tabela


def main():
    pasta = sys.argv[1]
    m55 = carregar(os.path.join(pasta, "wsnfe_3.10_mod55.xml"))
    m65 = carregar(os.path.join(pasta, "wsnfe_3.10_mod65.xml"))
    m55_4 = carregar(os.path.join(pasta, "wsnfe_4.00_mod55.xml"))
    m65_4 = carregar(os.path.join(pasta, "wsnfe_4.00_mod65.xml"))
    with open(os.path.join(pasta, "uri_consulta_nfce.json"), encoding="utf-8") as f:
        consulta = json.load(f)

    def url(tabela, lugar, amb, chave, modelo):
        if chave == "URL-ConsultaNFCe":
            # The state's consultation path, on the host of its QR-code page when both pages belong to
            # one application (the same first path segment), else on the host of its published page.
            esquema, caminho = CONSULTA[lugar][amb]
            qr = url(tabela, lugar, amb, "URL-QRCode", modelo) or derivado(lugar, amb, "URL-QRCode", modelo)
            if caminho and primeiro_segmento(caminho) and primeiro_segmento(caminho) == primeiro_segmento(caminho_de(qr)):
                return "%s://%s%s" % (esquema, host(qr), caminho)
            v = consulta.get("1" if amb == "P" else "2", {}).get(lugar, "")
            return "%s://%s%s" % (esquema, host(v if "://" in v else "http://" + v), caminho or "")
        if chave == "URL-QRCode" and lugar in ESQUEMA_QRCODE:
            v = tabela.get((SIGLAS.get(lugar, lugar), amb), {}).get("nfeconsultaqr", "")
            return ESQUEMA_QRCODE[lugar] + "://" + v.split("://", 1)[1] if v else ""
        servico = "NfeConsultaQR" if chave == "URL-QRCode" else chave.rsplit("_", 1)[0]
        nome = NOMES.get(servico.lower(), servico)
        if nome is None:
            return ""
        sigla = SIGLAS.get(lugar, lugar)
        v = tabela.get((sigla, amb), {}).get(nome.lower(), "")
        if not v and modelo == "NFCe" and nome == "NfeConsultaCadastro":
            v = m55.get((sigla, amb), {}).get(nome.lower(), "")  # one registry service for both models
        return v

    def publicado(tabela, tabela4, lugar, amb, nome):
        sigla = SIGLAS.get(lugar, lugar)
        return (tabela.get((sigla, amb), {}).get(nome.lower(), ""), tabela4.get((sigla, amb), {}).get(nome.lower(), ""))

    def derivado(lugar, amb, chave, modelo):
        """The address of a key whose 3.10 address was not published."""
        tabela, tabela4 = (m55, m55_4) if modelo == "NFe" else (m65, m65_4)
        if chave == "URL-QRCode":
            esquema, caminho = PAGINAS[lugar][amb]
            return "%s://%s%s" % (esquema, host(publicado(tabela, tabela4, lugar, amb, "NfeConsultaQR")[1]), caminho)
        servico = chave.rsplit("_", 1)[0]
        if lugar in GRUPO:
            caminho = PATHS[GRUPO[lugar]][servico]
            nome = NOMES.get(servico.lower(), servico) or servico
            v3, v4 = publicado(tabela, tabela4, lugar, amb, nome)
            if not (v3 or v4):
                v3, v4 = publicado(tabela, tabela4, lugar, amb, "NfeAutorizacao")
            return "https://" + host(v4 or v3) + caminho
        if modelo == "NFe" and lugar in CADASTRO_SVRS and servico == "NfeConsultaCadastro":
            return derivado("SVRS", amb, "NfeConsultaCadastro_2.00", "NFe")
        base, base4 = publicado(tabela, tabela4, lugar, amb, "NfeAutorizacao")
        if not base and base4:
            base = base4[:-1] if base4.endswith("4") else base4.replace("4.asmx", ".asmx")
        if not base:
            # The state publishes its NFC-e pages only: the path of its NF-e services on its NFC-e host.
            nfe = m55.get((lugar, amb), {}).get("nfeautorizacao", "")
            pagina = publicado(tabela, tabela4, lugar, amb, "NfeConsultaQR")
            base = "https://" + host(pagina[0] or pagina[1]) + "/" + nfe.split("://", 1)[1].split("/", 1)[1]
        return com_servico(base, servico)

    linhas = []
    cabecalho_espacos = {"NFe_PR_H": " ", "NFCe_PR_H": " ", "NFCe_MS_P": " " * 9}
    for modelo, lugares, chaves, tabela in (
            ("NFe", UFS + ["SVAN", "SVRS", "SVC-AN", "SVC-RS", "AN"], nfe_chaves, m55),
            ("NFCe", UFS + ["SVAN", "SVRS"], nfce_chaves, m65)):
        linhas.append(";;;;;;;;;;;;;; ENDERECOS DA %s ;;;;;;;;;;;;;;;;" % modelo)
        linhas.append(" ")
        for lugar in lugares:
            for amb in ("P", "H"):
                sessao = "%s_%s_%s" % (modelo, lugar, amb)
                linhas.append("[%s]%s" % (sessao, cabecalho_espacos.get(sessao, "")))
                usar, lista = chaves(lugar, amb)
                for k, v in usar.items():
                    linhas.append("%s=%s" % (k, v))
                for k in lista:
                    v = url(tabela, lugar, amb, k, modelo) or derivado(lugar, amb, k, modelo)
                    linhas.append("%s=%s" % (k, v))
                linhas.append("")
    sys.stdout.buffer.write(("\r\n".join(linhas[:-1]) + "\r\n").encode("ascii"))


if __name__ == "__main__":
    main()
