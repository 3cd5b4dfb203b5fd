// The courier carried a request out but its answer never arrived. The program cannot know the number it was
// given, so its message says what may exist and how to find it.
#include "AnswerLosingProxy.h"
#include "HardeningWorld.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

class LostAnswers : public HardeningTest
{
protected:
    // The program's courier address goes through a proxy that loses the answers to `method` `path`.
    std::unique_ptr<AnswerLosingProxy> losing(const char* method, const char* path)
    {
        auto proxy = std::make_unique<AnswerLosingProxy>(sim().port(), method, path);
        world->exec(QStringLiteral("update firma_servicii_web set adresa_ip = :a"),
                    { { QStringLiteral("a"), proxy->address() } });
        world->dmColvarin.loadConfiguration();
        return proxy;
    }

    QJsonArray simulated(const char* what) { return sim().state().value(QLatin1String(what)).toArray(); }
};

TEST_F(LostAnswers, AwbCreatedButNotHeardOfIsAnnouncedWithItsDocument)
{
    const PickupFormData data = preparedR3();
    const auto proxy = losing("POST", "/intern-awb");
    const QString message = errorOf([&] { generateR3(data, world->courier); });

    EXPECT_EQ(proxy->answersLost(), 1);
    EXPECT_TRUE(message.startsWith(QStringLiteral("REST request failed: "))) << head(message);
    EXPECT_TRUE(message.contains(QStringLiteral("un AWB pentru RepServ R3 din 01.09.2025 poate sa fi fost creat")))
        << head(message);
    EXPECT_EQ(rows(), 0);
    // The one thing nobody can name: the AWB whose number never arrived. Nothing else is left.
    const QJsonArray awbs = simulated("awbs");
    ASSERT_EQ(awbs.size(), 1);
    EXPECT_EQ(orphans(message),
              QStringList { QStringLiteral("AWB ") + awbs[0][QStringLiteral("awbNumber")].toString() });
    EXPECT_TRUE(simulated("orders").isEmpty());
}

TEST_F(LostAnswers, OrderCreatedButNotHeardOfIsNamedByItsAwb)
{
    const PickupFormData data = preparedR3();
    const auto proxy = losing("POST", "/order");
    const QString message = errorOf([&] { generateR3(data, world->courier); });

    EXPECT_EQ(proxy->answersLost(), 1);
    const QJsonArray awbs = simulated("awbs");
    const QJsonArray orders = simulated("orders");
    ASSERT_EQ(awbs.size(), 1);
    ASSERT_EQ(orders.size(), 1);
    const QString awb = awbs[0][QStringLiteral("awbNumber")].toString();
    EXPECT_TRUE(awbs[0][QStringLiteral("deleted")].toBool()) << "the AWB is undone as after any failed order";
    EXPECT_TRUE(message.contains(QStringLiteral("o comanda pentru AWB %1 poate sa fi fost creata").arg(awb)))
        << head(message);
    EXPECT_EQ(orders[0][QStringLiteral("awbNumber")].toString(), awb);
    EXPECT_EQ(rows(), 0);
}

} // namespace
