-- Columns of the company and its settings, kept by the back office, that the
-- SPED settings module reads with the company row.

alter table CONFIG
  add CONF_LANC_CAIXA CHAR(1),
  add PATHLOGOMARCA VARCHAR(200),
  add GRUPO_PADRAO INTEGER,
  add DIAS_AGENDA INTEGER,
  add MODELO_PEDIDO INTEGER,
  add EXIBE_IMPOSTO CHAR(1),
  add IMPOSTO_MENSAGEM CHAR(1);

alter table EMPRESA
  add CONTATO VARCHAR(50);
