#include "localbackend/answer_cache.h"

#include "localbackend/answer_budget.h"

std::shared_ptr<const AnswerBody> AnswerCache::answer(const QByteArray& key, quint64 generation, const Make& make)
{
    std::shared_ptr<Making> mine;
    std::optional<Answer> base;
    quint64 baseGeneration = 0;
    {
        std::unique_lock lock(m_mutex);
        moveTo(generation);
        while (generation == m_generation) {
            if (const auto kept = m_answers.find(key); kept != m_answers.end()) {
                m_uses.splice(m_uses.end(), m_uses, kept->use);
                if (kept->generation == generation)
                    return kept->answer.body;
                base = kept->answer;
                baseGeneration = kept->generation;
            }
            const std::shared_ptr<Making> other = m_making.value(key);
            if (!other) {
                mine = std::make_shared<Making>();
                m_making.insert(key, mine);
                break;
            }
            // Clients opening the same screen at once ask the same: one read
            // makes the answer, the others take it, so a year is encoded once.
            base.reset();
            m_made.wait(lock, [&] { return other->done; });
            if (other->answer)
                return other->answer;
            // Its making failed: this read looks again and makes it itself.
        }
    }
    if (!mine)
        return make(nullptr, 0).body;
    Answer made;
    try {
        made = make(base ? &*base : nullptr, baseGeneration);
    } catch (...) {
        finish(key, generation, mine, std::nullopt);
        throw;
    }
    finish(key, generation, mine, made);
    return made.body;
}

void AnswerCache::moveTo(quint64 generation)
{
    if (generation <= m_generation)
        return;
    // The answers being made for the old generation still reach those waiting for them.
    m_making.clear();
    m_generation = generation;
    // Only an answer that lists its documents can be the base of the next one.
    for (auto kept = m_answers.begin(); kept != m_answers.end();)
        kept = kept->answer.entries ? std::next(kept) : drop(kept);
}

void AnswerCache::finish(const QByteArray& key, quint64 generation, const std::shared_ptr<Making>& making,
                         const std::optional<Answer>& answer)
{
    {
        const std::lock_guard lock(m_mutex);
        making->done = true;
        if (answer)
            making->answer = answer->body;
        if (m_making.value(key) == making)
            m_making.remove(key);
        if (answer && generation == m_generation)
            keep(key, generation, *answer);
    }
    m_made.notify_all();
}

std::shared_ptr<const AnswerBody> AnswerCache::keptAt(const QByteArray& key, quint64 generation)
{
    const std::lock_guard lock(m_mutex);
    const auto kept = m_answers.find(key);
    if (kept == m_answers.end() || kept->generation != generation)
        return {};
    m_uses.splice(m_uses.end(), m_uses, kept->use);
    return kept->answer.body;
}

void AnswerCache::forget(const QByteArray& key, const AnswerBody* body)
{
    const std::lock_guard lock(m_mutex);
    const auto kept = m_answers.find(key);
    if (kept == m_answers.end() || kept->answer.body.get() != body)
        return;
    drop(kept);
}

qsizetype AnswerCache::sizeOf(const QByteArray& key, const Answer& answer)
{
    // All its buffers hold, the bytes of documents written since included.
    return key.size() + answer.body->bufferBytes() + (answer.entries ? answer.entries->bytes : 0);
}

QHash<QByteArray, AnswerCache::Kept>::iterator AnswerCache::drop(QHash<QByteArray, Kept>::iterator kept)
{
    m_bytes -= sizeOf(kept.key(), kept->answer);
    m_uses.erase(kept->use);
    return m_answers.erase(kept);
}

void AnswerCache::keep(const QByteArray& key, quint64 generation, const Answer& answer)
{
    if (const auto kept = m_answers.find(key); kept != m_answers.end()) {
        if (kept->generation == generation)
            return;
        drop(kept); // the base this one was made from
    }
    const qsizetype size = sizeOf(key, answer);
    if (size > largestBytes)
        return;
    // The answers being made and those still waiting for their clients share the budget; an
    // answer kept and still being sent is the same bytes, counted once, or a year's answer
    // would count twice and push out every other, then be pushed out by the next.
    const auto over = [&] {
        std::vector<const AnswerBody*> bodies{answer.body.get()};
        for (const Kept& other : std::as_const(m_answers))
            bodies.push_back(other.answer.body.get());
        return m_bytes + size + AnswerBudget::unsentBytesBeside(bodies) > budgetBytes;
    };
    while (!m_uses.empty() && over())
        drop(m_answers.find(m_uses.front()));
    m_uses.push_back(key);
    m_answers.insert(key, Kept{answer, generation, std::prev(m_uses.end())});
    m_bytes += size;
}
