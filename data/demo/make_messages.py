#!/usr/bin/env python3
"""Writes messages.txt, the demo's replay file: a few hundred messages that the demo user sends
to the demo contacts and rooms, in Russian and English, with the smileys, links, quoted lines,
numbers and line breaks that real chats have. Deterministic: the same file on every run."""
import random
from pathlib import Path

ENGLISH = [
    "Are we still meeting for lunch tomorrow?",
    "I finally finished the report, it took the whole weekend.",
    "The weather here is lovely, sunny and warm.",
    "Did you watch the match last night? What a finish!",
    "Can you send me the photos from the trip?",
    "I am reading a great book about the history of maps.",
    "The train was late again, so I missed the first meeting.",
    "Thanks for the help with the move, I owe you a dinner.",
    "Let me know when you are free, I want to show you the new garden.",
    "My sister is coming to visit next week with her kids.",
    "The concert was amazing, the band played for three hours.",
    "I think the new version of the app is much faster.",
    "We should plan a hiking trip before the summer ends.",
    "Happy birthday! I hope your day is full of good surprises.",
    "I baked bread this morning and the whole flat smells wonderful.",
    "The meeting moved to Thursday afternoon, same room.",
    "Good morning! Coffee first, then the world.",
    "Do you remember the name of that little cafe near the river?",
    "I started learning the guitar, my fingers hurt a lot.",
    "The kids loved the museum, especially the dinosaurs.",
    "Sorry, I was busy all day and only now saw your message.",
    "The project deadline is Friday, we need to review the plan today.",
    "I found an old photo of us at school, you look so young!",
    "Our cat learned to open the kitchen door, this is a disaster.",
    "Please bring the charger, mine stopped working.",
    "It is snowing again, the whole city is white and quiet.",
    "I will call you in the evening when I get home.",
    "The exhibition opens on Saturday, want to go together?",
    "Reading the documentation slowly, the code makes more sense now.",
    "We tested the build on three machines and it works everywhere.",
    "Could you review my pull request when you have a minute?",
    "The tests are green again, the flaky one was a timing problem.",
    "Let us keep the design simple and add features later.",
    "I prefer tea in the evening, coffee keeps me awake.",
    "What a wonderful surprise, thank you so much!",
    "See you soon, take care.",
]
RUSSIAN = [
    "Привет! Как дела, как прошли выходные?",
    "Завтра встречаемся у метро в семь, не опаздывай.",
    "Погода сегодня чудесная, гуляли весь день в парке.",
    "Я наконец дочитал ту книгу, финал просто потрясающий.",
    "Спасибо за помощь с переездом, с меня ужин.",
    "Поезд опять опоздал, пришлось ждать на вокзале целый час.",
    "Ты смотрел вчерашний матч? Какая игра!",
    "Пришли, пожалуйста, фотографии с дачи.",
    "Мама передаёт привет и зовёт в гости в субботу.",
    "На работе сегодня было спокойно, успел всё сделать.",
    "Купил новый велосипед, теперь езжу на работу каждый день.",
    "Давай в пятницу сходим в кино, говорят, фильм хороший.",
    "С днём рождения! Желаю здоровья, счастья и удачи.",
    "Испекла пирог с яблоками, приходите на чай.",
    "Совещание перенесли на четверг, та же комната.",
    "Доброе утро! Сначала кофе, потом всё остальное.",
    "Помнишь название того кафе у реки?",
    "Начал учиться играть на гитаре, пальцы болят ужасно.",
    "Дети в восторге от музея, особенно от динозавров.",
    "Извини, весь день был занят и только сейчас увидел сообщение.",
    "Срок сдачи проекта в пятницу, надо сегодня обсудить план.",
    "Нашёл старую школьную фотографию, какие мы там смешные!",
    "Кот научился открывать дверь на кухню, это катастрофа.",
    "Возьми, пожалуйста, зарядку, моя сломалась.",
    "Опять идёт снег, весь город белый и тихий.",
    "Позвоню вечером, когда буду дома.",
    "В субботу открывается выставка, пойдём вместе?",
    "Читаю документацию, код стал гораздо понятнее.",
    "Сборка прошла на трёх машинах, всё работает.",
    "Посмотри мой запрос на слияние, когда будет минутка.",
    "Тесты снова зелёные, нестабильный был из-за времени.",
    "Давай оставим простой дизайн, а возможности добавим потом.",
    "Вечером лучше чай, от кофе я не могу уснуть.",
    "Какой замечательный сюрприз, огромное спасибо!",
    "До встречи, береги себя.",
    "Книжный клуб в этот раз обсуждает Чехова.",
]
SMILEYS = [":-)", ":)", ";-)", ":-D", ":P", ":-(", "*HELLO*", "*ROSE*", "<3", "^_^", "*ПРИВЕТ*", "*LOL*", "8-)"]
LINKS = ["https://example.org/photos/trip", "http://example.com/news?id=42", "www.example.net/recipe",
         "https://example.ru/афиша"]

# (kind, protocol, id, name, share of Russian)
CHATS = [
    ("chat", "ICQ", "234567890", "Boris", 0.9),
    ("chat", "ICQ", "345678901", "Marina", 0.6),
    ("chat", "Jabber", "anna@jabber.example.org", "Anna", 0.1),
    ("chat", "Jabber", "tom@jabber.example.org", "Tom", 0.0),
    ("chat", "Mail.ru Agent", "olga@mail.example.ru", "Ольга", 1.0),
    ("chat", "QIP", "sergey@qip.example.ru", "Сергей", 0.8),
    ("chat", "Google Talk", "kate@gtalk.example.com", "Kate", 0.2),
    ("conference", "lexovar-dev", None, None, 0.5),
    ("conference", "книжный клуб", None, None, 0.9),
]


def message(rng, russian_share):
    sentences = RUSSIAN if rng.random() < russian_share else ENGLISH
    parts = [rng.choice(sentences) for _ in range(rng.choice([1, 1, 1, 2, 2, 3]))]
    roll = rng.random()
    if roll < 0.12:
        parts.insert(0, "> " + rng.choice(sentences) + "\\r\\n")
    elif roll < 0.22:
        parts.append(rng.choice(LINKS))
    elif roll < 0.30:
        parts.append(str(rng.randint(2, 2026)))
    text = " ".join(parts)
    if rng.random() < 0.35:
        text += " " + rng.choice(SMILEYS)
    if rng.random() < 0.10:
        text = text.replace(". ", ".\\r\\n", 1)
    return text


def main():
    rng = random.Random(2026)
    out = ["# The demo's messages, made by make_messages.py: what the demo user sent in chats and rooms.",
           "# chat<TAB>protocol<TAB>contact id<TAB>contact name<TAB>text   or   conference<TAB>room<TAB>text"]
    for _ in range(400):
        kind, protocol, contact, name, share = rng.choice(CHATS)
        text = message(rng, share)
        out.append("\t".join([kind, protocol, text] if kind == "conference" else [kind, protocol, contact, name, text]))
    Path(__file__).with_name("messages.txt").write_text("\n".join(out) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
