# One line a fuzz target: brivana_fuzz_target(name SOURCES fuzz_name.cpp <sources it reaches> [LIBS ...]),
# seeds in corpus/<name>/. brivana_root is the repository's top folder.
set(lb ${brivana_root}/localbackend)
# The local backend's request entry: HTTP framing, JSON bodies, typed values, field paths, id tokens.
brivana_fuzz_target(request SOURCES fuzz_request.cpp ${lb}/http_request_reader.cpp ${lb}/api_request.cpp ${lb}/api_error.cpp ${lb}/typed_value.cpp ${lb}/document_limits.cpp ${lb}/rfc3339.cpp ${lb}/field_path.cpp ${lb}/id_token.cpp ${lb}/crypto.cpp ${lb}/database.cpp ${lb}/private_files.cpp LIBS PkgConfig::SQLITE3 OpenSSL::Crypto)
# The F24 reading rules of the local backend over any text.
brivana_fuzz_target(lettura_f24 SOURCES fuzz_lettura_f24.cpp ${lb}/functions/lettura_f24.cpp ${brivana_root}/src/core/readers/text_lines.cpp)
# The FatturaPA reader: plain XML, signed .p7m (DER and base64), zip.
brivana_fuzz_target(fattura_xml SOURCES fuzz_fattura_xml.cpp ${brivana_root}/src/core/readers/fattura_xml_reader.cpp ${brivana_root}/src/core/readers/envelope_readers.cpp ${brivana_root}/src/core/readers/xml_tree.cpp ${brivana_root}/src/core/readers/xml_tag_bounds.cpp ${brivana_root}/src/core/models/totali_fattura.cpp ${brivana_root}/src/core/models/riga_fattura.cpp ${brivana_root}/src/core/money.cpp LIBS PkgConfig::LIBZIP OpenSSL::Crypto)
# The bank-statement reader: delimited text and QIF.
brivana_fuzz_target(estratto_conto SOURCES fuzz_estratto_conto.cpp ${brivana_root}/src/core/readers/estratto_conto_reader.cpp ${brivana_root}/src/core/readers/text_lines.cpp)
