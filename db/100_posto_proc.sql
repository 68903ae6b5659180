-- Stored procedures of the fuel station: the last closing totalizer of a
-- nozzle, the held-back dispensings, the communication losses and the
-- remaining-balance rows of a movement date.

set term ^ ;

-- The nozzle's last closing totalizer: the highest one recorded since its last
-- intervention (whose new totalizer starts the sequence again), else the
-- highest one recorded, else the totalizer stored on the nozzle.
create procedure PROC_RETORNA_ENC_FINAL_REAL (NUMBICO VARCHAR(2))
returns (ENC_FINAL DOUBLE PRECISION)
as
declare variable idbico integer;
declare variable dtplaca timestamp;
declare variable encplaca double precision;
begin
  enc_final = null;
  select first 1 id, coalesce(encerrante, 0) from bicos_abastec where bico_concentrador = :numbico order by id
    into :idbico, :enc_final;
  select first 1 cast(p.data as date) + cast(p.hora as time), p.encerrante_in from placas_abastec p
    where p.id_bico = :idbico order by p.data desc, p.hora desc, p.id desc into :dtplaca, :encplaca;
  if (dtplaca is not null) then
  begin
    enc_final = encplaca;
    select max(a.encerrante) from abastecimentos a where a.num_bico = :numbico
      and cast(a.data_abast as date) + cast(a.hora_abastec as time) >= :dtplaca into :encplaca;
    if (encplaca is not null) then enc_final = encplaca;
  end
  else
  begin
    select max(a.encerrante) from abastecimentos a where a.num_bico = :numbico into :encplaca;
    if (encplaca is not null) then enc_final = encplaca;
  end
  enc_final = coalesce(enc_final, 0);
  suspend;
end^

-- The nozzle's held-back dispensings into the dispensings, with new ids; the
-- program writes their record digests afterwards.
create procedure PROC_MOVE_ABASTEC_PENDENTE (NUMBICO VARCHAR(2))
as
declare variable id integer;
begin
  for select id from abast_pendente where num_bico = :numbico order by id into :id do
  begin
    insert into abastecimentos (id, num_bico, data, hora, encerrante, litros, preco_unit, valor_total,
      status_abastec, coo_cupom, notafiscal_num, md5registro, descricao, idproduto, numserieecf, data_emissao,
      hora_emissao, data_abast, hora_abastec, remanecente, automatico)
    select gen_id(abastecimentos_id, 1), num_bico, data, hora, encerrante, litros, preco_unit, valor_total,
      coalesce(status_abastec, 1), coo_cupom, notafiscal_num, null, descricao, idproduto, numserieecf,
      data_emissao, hora_emissao, data_abast, hora_abastec, coalesce(remanecente, 'N'), automatico
    from abast_pendente where id = :id;
    delete from abast_pendente where id = :id;
  end
end^

-- PCOMUNICA 1: a loss of the nozzle (an empty nozzle: of every nozzle) opens,
-- unless one is already open; 0: the open losses of the nozzle (empty: of every
-- nozzle) end, with EI as the totalizer at the return.
create procedure PROC_GRAVA_PERDA_COMUNICA_BC (PCOMUNICA INTEGER, NUMBICO VARCHAR(2), EI DOUBLE PRECISION)
as
declare variable idbico integer;
declare variable bico varchar(2);
declare variable combustivel varchar(50);
declare variable idproduto integer;
declare variable ef double precision;
begin
  if (pcomunica = 1) then
  begin
    for select b.id, b.bico_concentrador, p.descricao, p.id from bicos_abastec b
      left outer join tanques_abastec t on t.id = b.id_tanque
      left outer join produtos p on p.id = t.id_produto
      where (coalesce(trim(:numbico), '') = '' or b.bico_concentrador = :numbico)
      into :idbico, :bico, :combustivel, :idproduto do
    begin
      if (not exists(select 1 from bico_comunica c where c.num_bico = :bico and c.fim is null)) then
      begin
        select enc_final from proc_retorna_enc_final_real(:bico) into :ef;
        insert into bico_comunica (id, id_bico, comunicacao, inicio, fim, num_bico, combustivel, ei, ef,
          data_movimento, impresso, id_produto)
        values (gen_id(bico_comunica_id, 1), :idbico, 1, current_time, null, :bico, :combustivel, 0, :ef,
          current_date, 0, :idproduto);
      end
    end
  end
  else
    update bico_comunica set comunicacao = 0, fim = current_time, ei = :ei
    where fim is null and (coalesce(trim(:numbico), '') = '' or num_bico = :numbico);
end^

-- LIBERADO "FALSE" while a general communication loss is declared: every
-- nozzle has an open loss.
create procedure PROC_COMUNICACAO_GERAL
returns (LIBERADO VARCHAR(5))
as
declare variable total integer;
declare variable perdidos integer;
begin
  select count(*) from bicos_abastec into :total;
  select count(*) from bicos_abastec b
    where exists(select 1 from bico_comunica c where c.num_bico = b.bico_concentrador and c.fim is null)
    into :perdidos;
  liberado = 'TRUE';
  if (total > 0 and perdidos = total) then liberado = 'FALSE';
  suspend;
end^

-- Whether a dispensing may be typed by hand: only during a general loss.
create procedure PROC_VERIFICA_SITUACAO_ABS
returns (LIBERADO VARCHAR(5), RETORNO VARCHAR(100))
as
declare variable geral varchar(5);
begin
  select liberado from proc_comunicacao_geral into :geral;
  if (geral = 'FALSE') then
  begin
    liberado = 'TRUE';
    retorno = '';
  end
  else
  begin
    liberado = 'FALSE';
    retorno = 'Não há perda de comunicação geral registrada. Verifique!';
  end
  suspend;
end^

-- One row per nozzle for a movement date: the totalizer at the start (the
-- last closing totalizer before the date) and at the end of the date, the
-- product's price, the totalizer break of an intervention with a negative
-- difference on the date, and the date from which gaps are searched (the
-- movement date of the last Z reduction up to the date; the date itself when
-- no reduction was made before it).
create procedure PROC_RETORNA_REMANECENTE (PDATA DATE)
returns (BICO_CONCENTRADOR VARCHAR(2), ID_BICO INTEGER, IDPRODUTO INTEGER, EI DOUBLE PRECISION,
  EF DOUBLE PRECISION, VALOR DOUBLE PRECISION, QUEBRA_NEGATIVA CHAR(1), HORA_QUEBRA VARCHAR(8), TIPO INTEGER,
  DATA_REDZ DATE)
as
declare variable hquebra timestamp;
declare variable ultima_z date;
begin
  select max(cast(r.data_movimento as date)) from registro60m r
    where cast(r.data_movimento as date) <= :pdata into :ultima_z;
  for select b.bico_concentrador, b.id, t.id_produto, coalesce(p.preco_venda, b.preco), coalesce(b.encerrante, 0)
    from bicos_abastec b
    left outer join tanques_abastec t on t.id = b.id_tanque
    left outer join produtos p on p.id = t.id_produto
    order by b.bico_concentrador
    into :bico_concentrador, :id_bico, :idproduto, :valor, :ei do
  begin
    data_redz = coalesce(ultima_z, pdata);
    select max(a.encerrante) from abastecimentos a where a.num_bico = :bico_concentrador
      and cast(a.data_abast as date) < :pdata into :ef;
    if (ef is not null) then ei = ef;
    select min(a.encerrante - a.litros) from abastecimentos a where a.num_bico = :bico_concentrador
      and cast(a.data_abast as date) = :pdata and (:ef is null) into :ef;
    if (ef is not null) then ei = ef;
    ef = null;
    select max(a.encerrante) from abastecimentos a where a.num_bico = :bico_concentrador
      and cast(a.data_abast as date) = :pdata into :ef;
    ef = coalesce(ef, ei);
    quebra_negativa = 'N';
    hora_quebra = '00:00:00';
    tipo = 1;
    hquebra = null;
    select first 1 p.hora from placas_abastec p where p.id_bico = :id_bico and cast(p.data as date) = :pdata
      and p.vespeb < 0 order by p.hora into :hquebra;
    if (hquebra is not null) then
    begin
      quebra_negativa = 'S';
      hora_quebra = substring(cast(cast(hquebra as time) as varchar(13)) from 1 for 8);
    end
    suspend;
  end
end^

set term ; ^
