#pragma once

#include <QString>

class AccountStore;
class DocumentStore;
class ServerClock;

// Loads a seed file into the stores. See seed_loader.cpp for the format.
class SeedLoader
{
public:
    SeedLoader(AccountStore& accounts, DocumentStore& documents, ServerClock& clock);

    // Throws BrivanaError with the reason when the file cannot be read or is malformed;
    // then nothing of it is kept.
    void load(const QString& file);

    int accountsLoaded() const { return m_accounts; }
    int documentsLoaded() const { return m_documents; }
    int inboxFilesCopied() const { return m_inbox; }

private:
    void copiaInbox(const QString& cartellaSeed);

    AccountStore& m_accountStore;
    DocumentStore& m_documentStore;
    ServerClock& m_clock;
    int m_accounts = 0;
    int m_documents = 0;
    int m_inbox = 0;
};
