-- NFC-e of the till: the XML text of every signed document by its id, and the
-- numbering of the documents by company, model and environment.

create table NFE_XML (
  CHAVE_NFE VARCHAR(100) NOT NULL,
  USUARIO VARCHAR(50),
  DATA_HORA TIMESTAMP,
  ARQUIVO_XML BLOB SUB_TYPE TEXT,
  constraint pk_nfe_xml primary key (chave_nfe)
);

create table NFE_NUMERACAO (
  IDEMPRESA INTEGER NOT NULL,
  MODELO VARCHAR(3) NOT NULL,
  AMBIENTE INTEGER NOT NULL,
  ULTIMO INTEGER NOT NULL,
  constraint pk_nfe_numeracao primary key (idempresa, modelo, ambiente)
);

set term ^ ;
-- The latest text of a document replaces the earlier one.
create procedure NFE_XML_IU (CHAVE VARCHAR(100), USUARIO VARCHAR(50), ARQUIVO BLOB SUB_TYPE TEXT)
as
begin
  update or insert into nfe_xml (chave_nfe, usuario, data_hora, arquivo_xml)
  values (:chave, :usuario, current_timestamp, :arquivo)
  matching (chave_nfe);
end^

-- The next number: one above the last given for the company, model and
-- environment (a number once given is not given again).
create procedure RETORNA_NUMERO_NFE (PIDEMPRESA INTEGER, PMODELO VARCHAR(3), PAMBIENTE INTEGER)
returns (NUMERO_DOC INTEGER)
as
declare variable ULTIMO INTEGER;
begin
  ultimo = null;
  select n.ultimo from nfe_numeracao n
  where n.idempresa = :pidempresa and n.modelo = :pmodelo and n.ambiente = :pambiente
  with lock into :ultimo;
  if (ultimo is null) then
  begin
    ultimo = 0;
    insert into nfe_numeracao (idempresa, modelo, ambiente, ultimo) values (:pidempresa, :pmodelo, :pambiente, 0);
  end
  numero_doc = ultimo + 1;
  update nfe_numeracao set ultimo = :numero_doc
  where idempresa = :pidempresa and modelo = :pmodelo and ambiente = :pambiente;
  suspend;
end^
set term ; ^
