-- The demo till in NFC-e mode: the station's certificate that quendor-sefaz puts in the
-- store (serial 0DE40001) and a security code (CSC) of the homologation environment.
update CONFIG set NFE_SERIE_CERTF = '0DE40001', NFE_IDTOKEN = '1',
  NFE_TOKEN = '0123456789ABCDEF0123456789ABCDEF'
where ID_EMPRESA = 1;
