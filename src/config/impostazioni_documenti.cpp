/*
 * Fills the document settings from built-in values, then lets the [documenti] group replace them
 * field by field, so fromFile() gives a complete set even when there is no file.
 */
#include "config/impostazioni_documenti.h"

#include "config/gruppo_impostazioni.h"

ImpostazioniDocumenti ImpostazioniDocumenti::defaults()
{
    ImpostazioniDocumenti i;
    i.pivaProduttore = QStringLiteral("13427890961");
    i.reaProduttore = QStringLiteral("REA MI-2724418");
    i.pecProduttore = QStringLiteral("solvintera@legalmail.it");
    i.sitoProduttore = QStringLiteral("www.brivana.it");
    i.mittentePredefinito = QStringLiteral("Solvintera");
    i.emailAbilitati = {QStringLiteral("brivana-owner")};
    i.dominiPec = {QStringLiteral("legalmail.it"),   QStringLiteral("pec.it"),
                   QStringLiteral("arubapec.it"),    QStringLiteral("postacert.it"),
                   QStringLiteral("pec.aruba.it"),   QStringLiteral("sicurezzapostale.it"),
                   QStringLiteral("registerpec.it"), QStringLiteral("postecert.it")};
    return i;
}

ImpostazioniDocumenti ImpostazioniDocumenti::fromFile(const QString& iniPath)
{
    // The defaults must come first: a key that is missing, or a text that is blank, writes nothing
    // into its field.
    ImpostazioniDocumenti i = defaults();
    const GruppoImpostazioni g(iniPath, QStringLiteral("documenti"));
    g.testo("pivaProduttore", i.pivaProduttore);
    g.testo("reaProduttore", i.reaProduttore);
    g.testo("pecProduttore", i.pecProduttore);
    g.testo("sitoProduttore", i.sitoProduttore);
    g.testo("mittentePredefinito", i.mittentePredefinito);
    // The key replaces the list and does not add to it, so a built-in id stays only if the file
    // repeats it. Ids keep their case.
    g.elenco("emailAbilitati", i.emailAbilitati);
    // The last argument lower-cases the entries, which keeps the field's rule however the file
    // spells them.
    g.elenco("dominiPec", i.dominiPec, true);
    return i;
}
